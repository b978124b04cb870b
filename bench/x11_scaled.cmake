# Painting a window shown scaled to its desktop (smaller on 1366 x 768, twice as large on HiDPI).
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
add_executable(bench_x11_scaled_paint ${CMAKE_CURRENT_LIST_DIR}/bench_x11_scaled_paint.cpp)
target_link_libraries(bench_x11_scaled_paint PRIVATE lumivar_desktop_support benchmark::benchmark)
