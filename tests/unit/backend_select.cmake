# Choosing the backend by LUMIVAR_PLATFORM; no window is opened. The Linux build's backends, set
# with setenv (which the Windows C library lacks).
if(NOT WIN32)
  lumivar_test(NAME backend_select_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/backend_select_test.cpp
    LIBS lumivar_platform)
endif()
