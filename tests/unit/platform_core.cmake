lumivar_test(NAME platform_core_test LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reentrant_lock_test.cpp ${CMAKE_CURRENT_LIST_DIR}/event_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/queue_wake_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/paint_merge_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pixel_memory_test.cpp
  LIBS lumivar_platform)
if(NOT WIN32)  # it runs the process out of descriptors, which Windows does not have
  lumivar_test(NAME queue_without_wake_test LABELS threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/queue_without_wake_test.cpp
    LIBS lumivar_platform)
endif()
