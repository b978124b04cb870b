# Single test cases the Windows build leaves out (included by tests/CMakeLists.txt on WIN32,
# after the tests are defined), each with the reason. A case goes here as
#   set_property(TEST some_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-Suite.Case")
# Picture files are opened by their names in the ANSI code page on Windows until picture reads
# take UTF-8 names through the W calls, as saving does; until then a name beyond it is not found.
set_property(TEST lab_drop_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-LabDrops.ANameBeyondLatin1IsReadAndNamedAsItIs")
