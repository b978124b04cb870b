# The decomposition in WebAssembly (preset web-decompose): bench_decompose_web.js for node, and
# the same program as one self-contained script, bench_decompose_web_page.js with the .wasm
# inside, for a browser: bench_decompose_web.html runs it, also from file://.
# scripts/bench-web-decompose runs both.
# The native benchmark build takes every file here; this one is for the wasm build alone.
if(NOT EMSCRIPTEN)
  return()
endif()
foreach(target bench_decompose_web bench_decompose_web_page)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/bench_decompose_web.cpp)
  target_link_libraries(${target} PRIVATE lumivar_decompose)
  # It names the versions of the kernel, which the laboratory keeps to itself.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(LUMIVAR_WASM_SIMD)
    target_compile_options(${target} PRIVATE -msimd128)
  endif()
endforeach()
target_link_options(bench_decompose_web_page PRIVATE -sSINGLE_FILE=1 -sENVIRONMENT=web)
configure_file(${CMAKE_CURRENT_LIST_DIR}/bench_decompose_web.html ${PROJECT_BINARY_DIR}/bench_decompose_web.html COPYONLY)
