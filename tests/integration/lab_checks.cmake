# What the headless and desktop tests of the laboratory share (lab_checks.h); included by both.
if(NOT TARGET lumivar_lab_checks)
  add_library(lumivar_lab_checks STATIC ${PROJECT_SOURCE_DIR}/tests/integration/lab_checks.cpp)
  # The tests look inside the laboratory and the runtime: the source root reaches their internals.
  target_include_directories(lumivar_lab_checks PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(lumivar_lab_checks PUBLIC lumivar_lab lumivar_sample_pictures)
endif()
