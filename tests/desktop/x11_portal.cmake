# The X11 backend's file dialogs through the desktop portal, against a fake portal on a private
# message bus that the test starts itself; one case paints a window under the private Xvfb. No
# real portal, window manager or user is needed.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
lumivar_test(NAME x11_portal_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_portal_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/private_bus.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/fake_portal.cpp
  LIBS lumivar_desktop_support PkgConfig::GIO)
# A dialog that never returns is the failure mode of a broken wait: fail it in bounded time.
set_tests_properties(x11_portal_test PROPERTIES TIMEOUT 120)
set_property(TEST x11_portal_test APPEND PROPERTY ENVIRONMENT
  "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/x11_portal_tsan.supp:print_suppressions=0")
