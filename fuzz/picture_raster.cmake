# Fuzz targets of the raster picture decoders, each linked with the picture library alone. The
# library itself is instrumented for coverage and the sanitizers in this build.
target_compile_options(lumivar_picture PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
# Whatever else links the library in this build (the program, other tools) needs the runtimes.
target_link_options(lumivar_picture INTERFACE -fsanitize=address,undefined)
foreach(format bmp ico gif jpeg png)
  add_executable(fuzz_${format} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_picture.cpp)
  target_compile_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${format} PRIVATE lumivar_picture)
endforeach()
