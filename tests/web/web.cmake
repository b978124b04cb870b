# What the browser tests of the web build (tests/web/*.test.mjs, make test-web) compare the page
# with: the real laboratory's screens and saved file on the headless backend, made by a program
# of the native build. No test of its own here; node's test runner runs the browser tests.
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
add_executable(lumivar_web_reference ${CMAKE_CURRENT_LIST_DIR}/reference_screens.cpp)
target_link_libraries(lumivar_web_reference PRIVATE lumivar_lab_harness)
target_include_directories(lumivar_web_reference PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
