# The laboratory: the displayed time and a whole redraw on the headless backend, and the time
# from starting build/lumivar to its first complete screen under Xvfb.
add_executable(bench_lab_redraw ${CMAKE_CURRENT_LIST_DIR}/bench_lab_redraw.cpp)
target_link_libraries(bench_lab_redraw PRIVATE lumivar_lab lumivar_sample_pictures benchmark::benchmark)
# It reads the window registry of the runtime: the source root reaches the internals.
target_include_directories(bench_lab_redraw PRIVATE ${PROJECT_SOURCE_DIR})

include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
include(${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cmake)
include(${PROJECT_SOURCE_DIR}/tests/desktop/lab_program.cmake)
add_executable(bench_lab_startup ${CMAKE_CURRENT_LIST_DIR}/bench_lab_startup.cpp)
target_link_libraries(bench_lab_startup PRIVATE lumivar_lab_program benchmark::benchmark)
target_compile_definitions(bench_lab_startup PRIVATE LUMIVAR_DEFAULT_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_lab_startup lumivar)

# The time the program shows after its first screen and after clicks, read off its window under
# Xvfb, with the decomposition version chosen for the CPU and with each fast one forced, in both
# orders; and the Windows program's under Wine (LUMIVAR_WINDOWS_EXE).
if(NOT TARGET lumivar_wine_program)
  add_library(lumivar_wine_program STATIC ${PROJECT_SOURCE_DIR}/tests/windows/wine_program.cpp
    ${PROJECT_SOURCE_DIR}/tests/windows/private_cups.cpp)
  target_include_directories(lumivar_wine_program PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(lumivar_wine_program PUBLIC lumivar_lab_program)
endif()
add_executable(bench_lab_shown_time ${CMAKE_CURRENT_LIST_DIR}/bench_lab_shown_time.cpp)
target_link_libraries(bench_lab_shown_time PRIVATE lumivar_wine_program benchmark::benchmark)
target_compile_definitions(bench_lab_shown_time PRIVATE LUMIVAR_DEFAULT_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_lab_shown_time lumivar)
