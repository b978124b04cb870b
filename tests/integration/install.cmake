# make install and make uninstall, through the scripts they run, into folders of the test's own.
add_test(NAME install_test COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh)
set_tests_properties(install_test PROPERTIES
  ENVIRONMENT "LUMIVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR};LUMIVAR_BUILD_DIR=${PROJECT_BINARY_DIR}"
  LABELS install)
