lumivar_test(NAME icon_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/icon_file_test.cpp
  LIBS lumivar_lab lumivar_platform)
