# Metafile playback: an ordinary drawing, and the small files that ask for a lot of work.
add_executable(bench_metafile ${CMAKE_CURRENT_LIST_DIR}/bench_metafile.cpp
               ${PROJECT_SOURCE_DIR}/tests/unit/picture_metafile_fixtures.cpp)
target_include_directories(bench_metafile PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(bench_metafile PRIVATE lumivar_picture benchmark::benchmark)
