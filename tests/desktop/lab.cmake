# The laboratory program itself (build/lumivar) under a private Xvfb, driven by real input.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
include(${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/lab_program.cmake)
lumivar_test(NAME lab_program_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lab_program_test.cpp
  LIBS lumivar_lab_program)
add_dependencies(lab_program_test lumivar)

# The same program on screens of other sizes, each test on an X server of its own.
lumivar_test(NAME lab_screen_size_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lab_screen_size_test.cpp
  LIBS lumivar_lab_program)
add_dependencies(lab_screen_size_test lumivar)
