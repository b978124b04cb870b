# Single test cases the Windows build leaves out (included by tests/CMakeLists.txt on WIN32,
# after the tests are defined), each with the reason. A case goes here as
#   set_property(TEST some_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-Suite.Case")
