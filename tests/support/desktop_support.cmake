# The desktop test harness (a private Xvfb, a probe that reads windows back and sends XTest
# input, a window of the tests' own on the X11 backend), shared by the desktop tests and the
# X11 benchmarks.
if(NOT TARGET lumivar_desktop_support)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  add_library(lumivar_desktop_support STATIC
    ${PROJECT_SOURCE_DIR}/tests/support/xvfb_server.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/x11_probe.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/x11_test_window.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/window_manager.cpp)
  target_include_directories(lumivar_desktop_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(lumivar_desktop_support PUBLIC lumivar_platform PkgConfig::X11 PkgConfig::XTST)
endif()
