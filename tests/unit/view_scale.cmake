lumivar_test(NAME view_scale_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_scale_test.cpp
  LIBS lumivar_platform)
