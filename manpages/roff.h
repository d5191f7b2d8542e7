// What the two makers of manual pages (the programs' and vortrel-lab's) share: roff's running
// text, and the build tool's one way of writing a generated file. A folder of its own, on
// the standard library alone, so that host/ and lab/, which may not include each other,
// both use this one copy.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace manpages {

// `text` as roff running text: backslashes as \e, hyphens as \- (an option's name is to be
// copied as it stands), and a line never starting with a control character. UTF-8 stays as
// it is: man-db's preconv reads it.
inline std::string roff_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool line_start = out.empty() || out.back() == '\n';
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Writes `text` to `path` whole; false, with a line on standard error naming `tool`, when
// it could not.
inline bool write_generated(const char* tool, const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return bool(out);
}

}  // namespace manpages
