lumivar_test(NAME drawing_clear_text_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_clear_text_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME image_buffer_operations_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_buffer_operations_test.cpp
  LIBS lumivar_runtime)
if(WIN32)
  set(guarded_block ${PROJECT_SOURCE_DIR}/tests/support/guarded_block_win32.cpp)
else()
  set(guarded_block ${PROJECT_SOURCE_DIR}/tests/support/guarded_block_posix.cpp)
endif()
lumivar_test(NAME image_buffer_bad_input_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_buffer_bad_input_test.cpp ${guarded_block}
  LIBS lumivar_runtime)
