# Loading and drawing pictures into the laboratory's square.
add_executable(bench_picture ${CMAKE_CURRENT_LIST_DIR}/bench_picture.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cpp)
target_include_directories(bench_picture PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_picture PRIVATE lumivar_picture benchmark::benchmark)
