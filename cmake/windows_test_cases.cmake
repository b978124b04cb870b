# Single test cases the Windows build leaves out (included by tests/CMakeLists.txt on WIN32,
# after the tests are defined), each with the reason.
# Under Wine this case hangs about one run in five: close_window waits for a window thread that
# should give up its bounded wait for the lock, and does not end (not yet diagnosed).
set_property(TEST window_faults_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-WindowFaults.TheRecordOutlivesAHolderThatOutlastsTheDestroyWait")
# Under Wine the handler's 100 µs sleep is often far shorter, so every press may be served
# before close_window and the case's own precondition (presses still queued) fails.
set_property(TEST input_mouse_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-MouseAfterClosing.NoHandlerRunsOnceCloseWindowHasReturned")
