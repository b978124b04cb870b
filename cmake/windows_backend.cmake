# The Windows side of the platform library (included from platform/CMakeLists.txt on WIN32):
# the Win32 backend in platform/win32, the default there.
add_subdirectory(win32)
