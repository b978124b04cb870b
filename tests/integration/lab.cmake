# The laboratory itself on the headless backend: lab::run_laboratory on a thread of the test,
# driven by posted clicks and keys, its screen read back.
include(${CMAKE_CURRENT_LIST_DIR}/lab_checks.cmake)
add_library(lumivar_lab_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/lab_harness.cpp)
target_link_libraries(lumivar_lab_harness PUBLIC lumivar_lab_checks)
foreach(area screen click loop pixel_readout drop)
  lumivar_test(NAME lab_${area}_test HEADLESS LABELS threads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lab_${area}_test.cpp
    LIBS lumivar_lab_harness)
endforeach()
# Pictures with transparent parts, made with the encoders the picture tests use.
include(${PROJECT_SOURCE_DIR}/tests/support/picture_fixtures.cmake)
target_link_libraries(lab_click_test PRIVATE lumivar_picture_fixtures)
target_link_libraries(lab_drop_test PRIVATE lumivar_picture_fixtures)
