include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
add_executable(bench_window_memory ${CMAKE_CURRENT_LIST_DIR}/bench_window_memory.cpp)
target_link_libraries(bench_window_memory PRIVATE lumivar_runtime lumivar_desktop_support benchmark::benchmark)
target_include_directories(bench_window_memory PRIVATE ${PROJECT_SOURCE_DIR}/tests)
