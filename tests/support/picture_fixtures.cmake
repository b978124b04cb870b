# The picture fixtures as a library of their own: they write PNG, JPEG and GIF files with the
# codec libraries, which the platform library links privately.
if(NOT TARGET lumivar_picture_fixtures)
  add_library(lumivar_picture_fixtures STATIC ${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cpp)
  target_include_directories(lumivar_picture_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(lumivar_picture_fixtures PUBLIC lumivar_picture PRIVATE PkgConfig::PNG JPEG::JPEG GIF::GIF)
endif()
