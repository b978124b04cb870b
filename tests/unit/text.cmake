# Text output: the font, measuring and drawing on a surface.
lumivar_test(NAME text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_measure_test.cpp ${CMAKE_CURRENT_LIST_DIR}/text_draw_test.cpp
  LIBS lumivar_text)

# The font is built on first use, so its first use from many threads at once needs a process
# of its own.
lumivar_test(NAME text_threads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_threads_test.cpp
  LIBS lumivar_text LABELS threads)

if(NOT WIN32)  # Windows has no fontconfig: its one face is embedded, there is nothing to fall back from
  # A fontconfig set-up without the requested face, to see the fallback and its one message.
  set(text_fallback_conf ${CMAKE_CURRENT_BINARY_DIR}/text_fallback_fonts.conf)
  file(WRITE ${text_fallback_conf} [=[<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/DejaVuSans-Bold.ttf</glob></rejectfont></selectfont>
</fontconfig>
]=])
  lumivar_test(NAME text_fallback_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_fallback_test.cpp
    LIBS lumivar_text)
  set_property(TEST text_fallback_test APPEND PROPERTY ENVIRONMENT "FONTCONFIG_FILE=${text_fallback_conf}")
endif()
