lumivar_test(NAME picture_file_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_file_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cpp
  LIBS lumivar_runtime PkgConfig::PNG JPEG::JPEG GIF::GIF)  # the fixtures write with them
