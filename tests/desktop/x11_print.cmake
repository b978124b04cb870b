# The X11 backend's printing entries and print dialog, with a stand-in zenity and no printing
# server: none of these needs an X server or a running CUPS.
lumivar_test(NAME x11_print_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_print_test.cpp
  LIBS lumivar_platform)
