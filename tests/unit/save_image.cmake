# Writing an image buffer as a BMP file through the public API; no window needed.
lumivar_test(NAME save_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_image_test.cpp
  LIBS lumivar_runtime)
