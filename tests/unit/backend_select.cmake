# Choosing the backend by LUMIVAR_PLATFORM; no window is opened.
lumivar_test(NAME backend_select_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend_select_test.cpp
  LIBS lumivar_platform)
