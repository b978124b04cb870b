lumivar_test(NAME input_keys_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_keys_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME input_mouse_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_mouse_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME input_stress_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_stress_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME input_fatal_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_fatal_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME input_drop_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_drop_test.cpp
  LIBS lumivar_runtime)
