# Painting on the X11 backend under a private Xvfb: a whole 890 x 820 window with MIT-SHM and
# with plain XPutImage, and the time from create_window to the first frame on screen.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
add_executable(bench_x11_paint ${CMAKE_CURRENT_LIST_DIR}/bench_x11_paint.cpp)
target_link_libraries(bench_x11_paint PRIVATE lumivar_desktop_support benchmark::benchmark)
