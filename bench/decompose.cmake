# The channel decomposition against the copy limit and, where it is installed, the image library
# a user would reach for instead (a benchmark-only dependency).
add_executable(bench_decompose ${CMAKE_CURRENT_LIST_DIR}/bench_decompose.cpp)
target_link_libraries(bench_decompose PRIVATE lumivar_decompose lumivar_surface benchmark::benchmark)
# It names the versions of the kernel, which the laboratory keeps to itself.
target_include_directories(bench_decompose PRIVATE ${PROJECT_SOURCE_DIR})
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  target_compile_definitions(bench_decompose PRIVATE LUMIVAR_BENCH_OPENCV=1)
  target_include_directories(bench_decompose SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(bench_decompose PRIVATE opencv_core opencv_imgproc)
else()
  message(STATUS "OpenCV not found: bench_decompose is built without the OpenCV cases")
endif()
