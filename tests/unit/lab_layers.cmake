# The layers, held by the build: a laboratory source compiled with the laboratory's include
# folders reaches the runtime's public headers, and neither the platform layer nor the runtime's
# internals. No program is built; the probes are compiled at test time.
add_test(NAME lab_layers_test
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSTANDARD=${CMAKE_CXX_STANDARD}
          "-DINCLUDES=$<TARGET_PROPERTY:lumivar_lab,INCLUDE_DIRECTORIES>"
          -DPROBES=${CMAKE_CURRENT_LIST_DIR}/lab_layers
          -P ${CMAKE_CURRENT_LIST_DIR}/lab_layers/check_lab_layers.cmake)
