lumivar_test(NAME window_spine_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_spine_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME window_fatal_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_fatal_test.cpp
  LIBS lumivar_runtime)
