# The raster picture decoders and the picture renderer: pure code, no window.
include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
set(picture_dir ${CMAKE_CURRENT_LIST_DIR})
lumivar_test(NAME picture_raster
  SOURCES ${picture_dir}/picture_bmp_test.cpp ${picture_dir}/picture_formats_test.cpp
          ${picture_dir}/picture_malformed_test.cpp ${picture_dir}/picture_render_test.cpp
          ${picture_dir}/picture_hostile_test.cpp ${picture_dir}/picture_reduce_test.cpp
  LIBS lumivar_picture lumivar_picture_fixtures)

# Writes fuzz/seeds/fuzz_{bmp,ico,gif,jpeg,png} from the same fixtures.
add_executable(picture_seed_writer ${picture_dir}/picture_seed_writer.cpp)
target_link_libraries(picture_seed_writer PRIVATE lumivar_picture lumivar_picture_fixtures)
target_include_directories(picture_seed_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
