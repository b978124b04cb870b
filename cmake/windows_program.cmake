# The Windows program's link (included from the top-level CMakeLists.txt on WIN32): a linker map
# beside the exe, from which scripts/check-windows-notices reads every library that went into it.
target_link_options(lumivar PRIVATE "-Wl,-Map=${PROJECT_BINARY_DIR}/lumivar.map")
set_property(TARGET lumivar APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows_program.cmake)
