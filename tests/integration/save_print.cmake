lumivar_test(NAME save_print_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_print_test.cpp
  LIBS lumivar_runtime)
