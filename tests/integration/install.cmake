# make install and make uninstall, through the scripts they run, into folders of the test's own.
add_test(NAME install_test COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh)
set_tests_properties(install_test PROPERTIES
  ENVIRONMENT "LUMIVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMIVAR_BUILD_DIR=${PROJECT_BINARY_DIR}"
  LABELS install)

# make run builds only the program and the sample-picture writer (read from make -n and the
# build tool's own plan; nothing is built or started).
add_test(NAME make_run_test COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_run_test.sh)
set_tests_properties(make_run_test PROPERTIES
  ENVIRONMENT "LUMIVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMIVAR_BUILD_DIR=${PROJECT_BINARY_DIR}"
  LABELS install)
