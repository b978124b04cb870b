# The Win32 window under Wine, tested from Linux: a Linux test program drives the Windows
# program (LUMIVAR_WINDOWS_EXE) in a private Xvfb. In the Windows build itself, the small
# Windows programs that the fatal-message, untitled-window and drop tests start (window_report
# tells where a window lies).
if(WIN32)
  add_executable(window_report ${CMAKE_CURRENT_LIST_DIR}/window_report.cpp)
  foreach(program no_window_program untitled_window_program)
    add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
    target_link_libraries(${program} PRIVATE lumivar_runtime)
  endforeach()
  add_executable(drop_lab_program ${CMAKE_CURRENT_LIST_DIR}/drop_lab_program.cpp)
  target_include_directories(drop_lab_program PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(drop_lab_program PRIVATE lumivar_lab shell32)
  # The Win32 backend's own table; Wine needs an X display for its windows.
  lumivar_test(NAME win32_backend_test LABELS desktop threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_backend_test.cpp
    LIBS lumivar_platform)
  # The shipped exe: its resources and its console.
  lumivar_test(NAME lumivar_exe_test LABELS desktop
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumivar_exe_test.cpp
    LIBS lumivar_lab version)
  target_compile_definitions(lumivar_exe_test PRIVATE LUMIVAR_VERSION="${PROJECT_VERSION}")
  add_dependencies(lumivar_exe_test lumivar)
  # Not a test: prints the time of a full-window paint (make test-windows does not run it).
  add_executable(win32_paint_timing ${CMAKE_CURRENT_LIST_DIR}/win32_paint_timing.cpp)
  target_link_libraries(win32_paint_timing PRIVATE lumivar_platform)
else()
  include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
  include(${PROJECT_SOURCE_DIR}/tests/desktop/lab_program.cmake)
  include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
  if(NOT TARGET lumivar_wine_program)
    add_library(lumivar_wine_program STATIC ${CMAKE_CURRENT_LIST_DIR}/wine_program.cpp
      ${CMAKE_CURRENT_LIST_DIR}/private_cups.cpp)
    target_include_directories(lumivar_wine_program PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(lumivar_wine_program PUBLIC lumivar_lab_program)
  endif()
  # Label "wine": only the Windows test run (make test-windows) gives it a program to test.
  lumivar_test(NAME wine_window_test HEADLESS LABELS desktop wine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine_window_test.cpp
    LIBS lumivar_wine_program lumivar_lab_harness lumivar_picture_fixtures)
  # The window on other screens: a high density, a small screen; a Wine prefix of its own.
  lumivar_test(NAME wine_screen_test HEADLESS LABELS desktop wine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine_screen_test.cpp
    LIBS lumivar_wine_program lumivar_lab_harness lumivar_platform)
  # The installer: install, the shortcut, the installed program, uninstall; a prefix of its own.
  lumivar_test(NAME wine_install_test HEADLESS LABELS desktop wine
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine_install_test.cpp
    LIBS lumivar_wine_program lumivar_lab_harness)
endif()
