# Cross-compiling for 64-bit Windows with mingw-w64's posix-threads compilers
# (g++-mingw-w64-x86-64-posix): std::thread and std::mutex need them.
#
# Everything links statically, so the program needs no DLL beyond Windows' own (no
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll). The console subsystem is the
# compilers' default and is kept: the program is started from a console and writes to it.
# Programs built here run on this machine under Wine, through scripts/wine-run, which is what
# ctest uses to run the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMIVAR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMIVAR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMIVAR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMIVAR_MINGW}-windres)
set(CMAKE_AR ${LUMIVAR_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUMIVAR_MINGW}-ranlib CACHE FILEPATH "")

# The libraries cross-built by scripts/build-windows-deps, then the toolchain's own.
get_filename_component(LUMIVAR_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(LUMIVAR_WINDOWS_DEPS "${LUMIVAR_SOURCE_ROOT}/build/windows-deps/prefix"
    CACHE PATH "The cross-built libraries (scripts/build-windows-deps)")
set(CMAKE_FIND_ROOT_PATH ${LUMIVAR_WINDOWS_DEPS} /usr/${LUMIVAR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library found first would bring its DLL back.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config reads the cross-built libraries' .pc files and nothing of the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVAR_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMIVAR_SOURCE_ROOT}/scripts/wine-run")
