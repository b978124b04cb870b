# The runtime itself on the X11 backend under a private Xvfb.
include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
lumivar_test(NAME runtime_x11_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_x11_test.cpp
  LIBS lumivar_runtime lumivar_desktop_support lumivar_picture_fixtures)
# A dialog left open would hold the window thread: fail in bounded time instead.
set_tests_properties(runtime_x11_test PROPERTIES TIMEOUT 300)
