# The file paths of a dropped text/uri-list on X11; no display is needed.
if(NOT WIN32)
  lumivar_test(NAME x11_uri_list_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_uri_list_test.cpp
    LIBS lumivar_platform)
endif()
