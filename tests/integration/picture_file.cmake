include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
lumivar_test(NAME picture_file_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_file_test.cpp
  LIBS lumivar_runtime lumivar_picture_fixtures)
