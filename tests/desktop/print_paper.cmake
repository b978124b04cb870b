# Printing from the runtime's window on the X11 backend into a printing server of the test's own
# (cupsd with A4 and Letter queues), the pages measured as the printer gets them; the print
# dialog is a stand-in zenity, or a fake desktop portal on a private message bus.
include(${PROJECT_SOURCE_DIR}/tests/support/desktop_support.cmake)
find_package(Cups REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
lumivar_test(NAME print_paper_test LABELS desktop threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_paper_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/cups_server.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/private_bus.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/fake_portal.cpp
  LIBS lumivar_runtime lumivar_desktop_support Cups::Cups PkgConfig::GIO)
set_tests_properties(print_paper_test PROPERTIES TIMEOUT 300)
# The heading goes through cairo's toy font API, whose font cache keeps fontconfig patterns for
# the life of the process (as for print_pdf_test).
set_property(TEST print_paper_test APPEND PROPERTY ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/unit/print_pdf_lsan.supp:print_suppressions=0")
