# The print page as PDF, read back with poppler's tools (pdfinfo, pdffonts, pdftotext, pdftoppm).
lumivar_test(NAME print_pdf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_pdf_test.cpp
  LIBS lumivar_platform)

# The heading goes through cairo's toy font API, whose font cache keeps fontconfig patterns for
# the life of the process; LeakSanitizer would count them.
set_property(TEST print_pdf_test APPEND PROPERTY ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/print_pdf_lsan.supp:print_suppressions=0")
