# Starting and reading back the real program under Xvfb; used by the desktop tests and the
# start-up benchmark.
if(NOT TARGET lumivar_lab_program)
  add_library(lumivar_lab_program STATIC ${PROJECT_SOURCE_DIR}/tests/desktop/lab_program.cpp)
  target_include_directories(lumivar_lab_program PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(lumivar_lab_program PUBLIC lumivar_lab_checks lumivar_desktop_support)
endif()
