# Turns a PSF1 font (8 pixels wide, HEIGHT rows, glyphs in code page 437 order) into a C++
# array NAME of its first 256 glyphs. Run as:
#   cmake -DPSF=<font.psf> -DOUT=<file.cpp> -DHEIGHT=<16, 14 or 8> -DNAME=<array> -P embed_font.cmake
file(READ ${PSF} header LIMIT 4 HEX)
string(SUBSTRING "${header}" 0 4 magic)
string(SUBSTRING "${header}" 6 2 height)
math(EXPR expected_height "${HEIGHT}" OUTPUT_FORMAT HEXADECIMAL)
string(REPLACE "0x" "" expected_height "${expected_height}")
string(LENGTH "${expected_height}" digits)
if(digits EQUAL 1)
  set(expected_height "0${expected_height}")
endif()
string(TOLOWER "${expected_height}" expected_height)
if(NOT magic STREQUAL "3604" OR NOT height STREQUAL expected_height)
  message(FATAL_ERROR "${PSF} is not a PSF1 font with ${HEIGHT}-row glyphs (header ${header})")
endif()
math(EXPR glyph_bytes "256 * ${HEIGHT}")
file(READ ${PSF} glyphs OFFSET 4 LIMIT ${glyph_bytes} HEX)
string(LENGTH "${glyphs}" length)
math(EXPR expected_length "2 * ${glyph_bytes}")
if(NOT length EQUAL expected_length)
  message(FATAL_ERROR "${PSF} holds fewer than 256 glyphs")
endif()
# One glyph (HEIGHT bytes) a line.
math(EXPR glyph_digits "2 * ${HEIGHT}")
set(bytes "")
foreach(glyph RANGE 255)
  math(EXPR at "${glyph} * ${glyph_digits}")
  string(SUBSTRING "${glyphs}" ${at} ${glyph_digits} row)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," row "${row}")
  string(APPEND bytes "    ${row}\n")
endforeach()
file(WRITE ${OUT}
  "// Generated from a console-data 8x${HEIGHT} font at build time; do not edit.\n"
  "#include <cstdint>\n\n"
  "namespace platform {\n"
  "extern const uint8_t ${NAME}[256 * ${HEIGHT}];\n"
  "const uint8_t ${NAME}[256 * ${HEIGHT}] = {\n${bytes}};\n"
  "}  // namespace platform\n")
