# Files dropped on real X11 windows under a private Xvfb, by an XDND source of the test's own:
# on the laboratory program, and on windows of the runtime with and without a drop handler.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
include(${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/lab_program.cmake)
lumivar_test(NAME x11_drop_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_drop_test.cpp ${CMAKE_CURRENT_LIST_DIR}/xdnd_source.cpp
  LIBS lumivar_lab_program lumivar_picture_fixtures)
add_dependencies(x11_drop_test lumivar)
