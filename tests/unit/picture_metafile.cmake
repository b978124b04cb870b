# The metafile player (EMF and WMF): pictures drawn from fixtures written by the tests, and
# malformed files that must never crash it.
set(metafile_test_dir ${CMAKE_CURRENT_LIST_DIR})
lumivar_test(NAME picture_metafile
  SOURCES ${metafile_test_dir}/picture_metafile_test.cpp
          ${metafile_test_dir}/picture_metafile_malformed_test.cpp
          ${metafile_test_dir}/picture_metafile_costly_test.cpp
          ${metafile_test_dir}/picture_metafile_fixtures.cpp
  LIBS lumivar_picture)

# Writes fuzz/seeds/fuzz_emf and fuzz/seeds/fuzz_wmf from the same fixtures.
add_executable(picture_metafile_seed_writer ${metafile_test_dir}/picture_metafile_seed_writer.cpp
               ${metafile_test_dir}/picture_metafile_fixtures.cpp)

# Text goes through cairo's toy font API, whose font cache keeps fontconfig patterns for the
# life of the process; LeakSanitizer would count them.
set_property(TEST picture_metafile APPEND PROPERTY ENVIRONMENT
  "LSAN_OPTIONS=suppressions=${metafile_test_dir}/picture_metafile_lsan.supp:print_suppressions=0")
