# Compiles each probe with exactly the include folders that the laboratory's own sources get
# (lumivar_lab's, its dependencies' included) and checks that the layers hold: the public API
# compiles, a platform header or a runtime internal is not found.
#
# cmake -DCOMPILER=... -DSTANDARD=20 -DINCLUDES=<list> -DPROBES=<folder> -P check_lab_layers.cmake
set(flags -std=c++${STANDARD} -fsyntax-only)
foreach(folder IN LISTS INCLUDES)
  list(APPEND flags "-I${folder}")
endforeach()

function(compile_probe name result output)
  execute_process(COMMAND ${COMPILER} ${flags} ${PROBES}/${name}.cpp
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile_probe(reaches_public_api code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "a laboratory source on the public API does not compile:\n${out}")
endif()

foreach(case "reaches_platform|platform/backend.h" "reaches_platform_part|platform/memory/surface.h"
             "reaches_runtime_internals|runtime/window/window_record.h")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 header)
  compile_probe(${name} code out)
  if(code EQUAL 0)
    message(FATAL_ERROR "${name}: the laboratory reached ${header}")
  endif()
  # Refused because the header is out of reach, not for some other error.
  if(NOT out MATCHES "${header}" OR NOT out MATCHES "No such file|file not found")
    message(FATAL_ERROR "${name}: failed, but not for want of ${header}:\n${out}")
  endif()
  message(STATUS "${name}: refused (${header} is out of the laboratory's reach)")
endforeach()
