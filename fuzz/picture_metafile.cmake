# Fuzz targets of the metafile player: each input is decoded and, when it decodes, played back.
# The picture library is instrumented for coverage and the sanitizers in this build.
# (picture_raster.cmake instruments the picture library itself.)
foreach(format emf wmf)
  add_executable(fuzz_${format} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_metafile.cpp)
  target_compile_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${format} PRIVATE lumivar_picture)
endforeach()
