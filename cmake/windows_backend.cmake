# The Windows side of the platform library (included from platform/CMakeLists.txt on WIN32):
# the Win32 backend in platform/win32, the default there. Until that folder exists the library
# has the headless backend only, so the tests still build and run under Wine.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/win32/CMakeLists.txt)
  add_subdirectory(win32)
  target_compile_definitions(lumivar_platform PRIVATE LUMIVAR_WIN32_BACKEND)
else()
  message(WARNING "platform/win32 is missing: the Windows build has only the headless backend")
endif()
