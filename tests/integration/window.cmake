lumivar_test(NAME window_faults_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_faults_test.cpp
  LIBS lumivar_runtime)
# Opening a window too large for memory is answered by a failed allocation, which the
# sanitizers' allocators would otherwise report as fatal; the 8 TB picture file likewise.
set_property(TEST window_faults_test APPEND PROPERTY ENVIRONMENT
  "ASAN_OPTIONS=allocator_may_return_null=1" "TSAN_OPTIONS=allocator_may_return_null=1")
lumivar_test(NAME window_record_life_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_record_life_test.cpp
  LIBS lumivar_runtime)
lumivar_test(NAME window_mutual_close_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_mutual_close_test.cpp
  LIBS lumivar_runtime)
