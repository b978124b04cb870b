lumivar_test(NAME save_print_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_print_test.cpp
  LIBS lumivar_runtime)

# Size limits, FIFOs, links and file modes are POSIX notions.
if(NOT WIN32)
  lumivar_test(NAME save_file_faults_test LABELS threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_file_faults_test.cpp
    LIBS lumivar_runtime)
endif()
