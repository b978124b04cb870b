lumivar_test(NAME x11_scale_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_scale_test.cpp
  LIBS lumivar_platform)
