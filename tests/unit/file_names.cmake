# Where saving starts and the UTF-8 rules of file names and box texts. The start folder's cases
# change the working folder, the environment and the user, each in a child process: POSIX only
# (on Windows, tests/windows/win32_file_names_test.cpp).
lumivar_test(NAME box_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/box_text_test.cpp
  LIBS lumivar_platform)
if(NOT WIN32)
  lumivar_test(NAME save_folder_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_folder_test.cpp
    LIBS lumivar_platform)
endif()
