// The manual pages, the shell completion and the desktop entries, made from the table of programs
// and the table of options that --help is made from, so that the three can never disagree.
#pragma once

#include <string>
#include <string_view>

#include "host/programs.h"
#include "manpages/roff.h"

namespace host {

// Where an installed copy keeps what a manual page names in its FILES section.
struct InstalledPaths {
    std::string window_module;  // "/usr/lib/vortrel/vortrel-window.so"
    std::string guide;          // "/usr/share/doc/vortrel/guide.md"
};

// roff's running text, as both makers of manual pages write it.
using manpages::roff_text;

// The manual page, section 1, of `program`, in roff (man macros). `date` (YYYY-MM-DD) and
// `version` go in its title line.
std::string manual_page(const Program& program, const InstalledPaths& paths, std::string_view date,
                        std::string_view version);

// The freedesktop.org desktop entry of `program` (org.vortrel.<name>.desktop): a window run
// of the installed binary, under the icon of the same name.
std::string desktop_entry(const Program& program);

// A bash completion script for every program in the table: the options, and for an option's
// value the words it can be or file names.
std::string bash_completion();

}  // namespace host
