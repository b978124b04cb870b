# File names on Windows, run under Wine: UTF-8 in the runtime, UTF-16 at the file calls, so a
# name never loses a character; drive-relative names; the start folder of the save dialog.
if(WIN32)
  lumivar_test(NAME win32_file_names_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32_file_names_test.cpp
    LIBS lumivar_runtime)
endif()
