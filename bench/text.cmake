# Text output: drawing and measuring the laboratory's menu labels.
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp)
target_link_libraries(bench_text PRIVATE lumivar_text benchmark::benchmark benchmark::benchmark_main)
