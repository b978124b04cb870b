# The Windows program's link (included from the top-level CMakeLists.txt on WIN32): a linker map
# beside the exe, from which scripts/check-windows-notices reads every library that went into it;
# its resources (platform/win32/resources: the icon, written at build time by lumivar-icon run
# under Wine, the manifest and the version); the start-up that lets go of a console made for the
# program alone; and lumivar-version.txt, the version that the installer's name carries.
target_link_options(lumivar PRIVATE "-Wl,-Map=${PROJECT_BINARY_DIR}/lumivar.map")
set_property(TARGET lumivar APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows_program.cmake)

enable_language(RC)
set(resources ${PROJECT_SOURCE_DIR}/platform/win32/resources)
set(LUMIVAR_ICON_FILE ${PROJECT_BINARY_DIR}/lumivar.ico)
set(LUMIVAR_MANIFEST_FILE ${PROJECT_BINARY_DIR}/lumivar.exe.manifest)
set(LUMIVAR_VERSION_4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
configure_file(${resources}/lumivar.exe.manifest.in ${LUMIVAR_MANIFEST_FILE} @ONLY)
configure_file(${resources}/lumivar.rc.in ${PROJECT_BINARY_DIR}/lumivar.rc @ONLY)
file(WRITE ${PROJECT_BINARY_DIR}/lumivar-version.txt "${PROJECT_VERSION}\n")

# No display: the icon is drawn into memory and written, no window opens.
add_custom_command(OUTPUT ${LUMIVAR_ICON_FILE}
  COMMAND env -u DISPLAY ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:lumivar-icon> --ico lumivar.ico
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS lumivar-icon
  COMMENT "Drawing the program's icon for its resources")
add_custom_target(lumivar_icon_file DEPENDS ${LUMIVAR_ICON_FILE})
set_source_files_properties(${PROJECT_BINARY_DIR}/lumivar.rc PROPERTIES
  OBJECT_DEPENDS "${LUMIVAR_ICON_FILE};${LUMIVAR_MANIFEST_FILE}")
target_sources(lumivar PRIVATE ${PROJECT_BINARY_DIR}/lumivar.rc
  ${PROJECT_SOURCE_DIR}/platform/win32/win32_console.cpp)
add_dependencies(lumivar lumivar_icon_file)
