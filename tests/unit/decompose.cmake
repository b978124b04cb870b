# The channel decomposition: worked examples and buffer rules, and every version against the
# scalar one over all 16,777,216 colours, and the version asked for by name.
lumivar_test(NAME decompose_examples
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompose_examples_test.cpp
  LIBS lumivar_decompose)
lumivar_test(NAME decompose_exhaustive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompose_exhaustive_test.cpp
  LIBS lumivar_decompose)
# It sets the variable with setenv, which the Windows C library lacks, and runs each case in a
# child process, which wasm has none of (the wasm build has one version to choose anyway).
if(NOT WIN32 AND NOT EMSCRIPTEN)
  lumivar_test(NAME decompose_forced_version
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/decompose_forced_version_test.cpp
    LIBS lumivar_decompose)
endif()
