# The laboratory program's system menu under a real window manager (openbox) on a private Xvfb.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
include(${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/lab_program.cmake)
lumivar_test(NAME lab_menu_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lab_menu_test.cpp
  LIBS lumivar_lab_program)
add_dependencies(lab_menu_test lumivar)
set_tests_properties(lab_menu_test PROPERTIES TIMEOUT 300)
