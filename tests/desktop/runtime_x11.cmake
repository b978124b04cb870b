# The runtime itself on the X11 backend under a private Xvfb.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
lumivar_test(NAME runtime_x11_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_x11_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cpp
  LIBS lumivar_runtime lumivar_desktop_support)
