# Single test cases the Windows build leaves out (included by tests/CMakeLists.txt on WIN32,
# after the tests are defined), each with the reason.
# Under Wine this case hangs about one run in five: close_window waits for a window thread that
# should give up its bounded wait for the lock, and does not end (not yet diagnosed).
set_property(TEST window_faults_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-WindowFaults.TheRecordOutlivesAHolderThatOutlastsTheDestroyWait")
