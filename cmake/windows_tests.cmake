# Which test areas the Windows build leaves out (included by tests/CMakeLists.txt on WIN32),
# each with the reason. Everything else runs under Wine.
list(FILTER areas EXCLUDE REGEX "/tests/desktop/")  # the X11 window under Xvfb
list(FILTER areas EXCLUDE REGEX "/print_pdf\\.cmake$")  # the X11 backend's PDF page for CUPS
