# Desktop tests of the X11 backend itself, under a private Xvfb.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
foreach(area window input menu dialogs)
  lumivar_test(NAME x11_backend_${area}_test LABELS desktop threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_backend_${area}_test.cpp
    LIBS lumivar_desktop_support)
endforeach()
