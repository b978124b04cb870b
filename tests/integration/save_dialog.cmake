# "Save image as..." as the user meets it on the headless backend: the question before the
# extension rule replaces a file, the box that says why a save failed, the dialog's start folder.
lumivar_test(NAME save_dialog_test HEADLESS LABELS threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_dialog_test.cpp
  LIBS lumivar_runtime)
# A file the user may not write: permissions bind only a user who is not root (POSIX).
if(NOT WIN32)
  lumivar_test(NAME save_refused_test HEADLESS LABELS threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_refused_test.cpp
    LIBS lumivar_runtime)
endif()
