# The Windows program under Wine: the time from its start to its first complete screen in its
# Win32 window, under a private Xvfb (LUMIVAR_WINDOWS_EXE names the program; skipped otherwise).
# The full-window paint is timed by tests/windows/win32_paint_timing.cpp, a Windows program.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
include(${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cmake)
include(${PROJECT_SOURCE_DIR}/tests/desktop/lab_program.cmake)
if(NOT TARGET lumivar_wine_program)
  add_library(lumivar_wine_program STATIC ${PROJECT_SOURCE_DIR}/tests/windows/wine_program.cpp
    ${PROJECT_SOURCE_DIR}/tests/windows/private_cups.cpp)
  target_include_directories(lumivar_wine_program PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(lumivar_wine_program PUBLIC lumivar_lab_program)
endif()
add_executable(bench_wine_startup ${CMAKE_CURRENT_LIST_DIR}/bench_wine_startup.cpp)
target_link_libraries(bench_wine_startup PRIVATE lumivar_wine_program benchmark::benchmark)
