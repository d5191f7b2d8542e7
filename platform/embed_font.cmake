# Turns a PSF1 font (8 pixels wide, 16 rows, glyphs in code page 437 order) into a C++ array
# of its first 256 glyphs. Run as: cmake -DPSF=<font.psf> -DOUT=<file.cpp> -P embed_font.cmake
file(READ ${PSF} header LIMIT 4 HEX)
string(SUBSTRING "${header}" 0 4 magic)
string(SUBSTRING "${header}" 6 2 height)
if(NOT magic STREQUAL "3604" OR NOT height STREQUAL "10")
  message(FATAL_ERROR "${PSF} is not a PSF1 font with 16-row glyphs (header ${header})")
endif()
file(READ ${PSF} glyphs OFFSET 4 LIMIT 4096 HEX)
string(LENGTH "${glyphs}" length)
if(NOT length EQUAL 8192)
  message(FATAL_ERROR "${PSF} holds fewer than 256 glyphs")
endif()
# One glyph (16 bytes, 32 hex digits) a line.
set(bytes "")
foreach(glyph RANGE 255)
  math(EXPR at "${glyph} * 32")
  string(SUBSTRING "${glyphs}" ${at} 32 row)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," row "${row}")
  string(APPEND bytes "    ${row}\n")
endforeach()
file(WRITE ${OUT}
  "// Generated from the console-data 8x16 font at build time; do not edit.\n"
  "#include <cstdint>\n\n"
  "namespace platform {\n"
  "extern const uint8_t FONT_8X16_DATA[256 * 16];\n"
  "const uint8_t FONT_8X16_DATA[256 * 16] = {\n${bytes}};\n"
  "}  // namespace platform\n")
