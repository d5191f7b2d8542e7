// vortrel-lab's manual page and bash completion, made from the table of options its parser
// and --help read (option_docs), so that the three never disagree.
#pragma once

#include <string>
#include <string_view>

namespace lab {

// The manual page, section 1, in roff (man macros); `date` (YYYY-MM-DD) and `version` go in
// its title line, `guide` is the installed Lab chapter its FILES section names.
std::string manual_page(std::string_view date, std::string_view version, std::string_view guide);

// A bash completion script for vortrel-lab: the subcommands, each one's options, the words
// an option's value can be, and file names for --out and replay's description.
std::string bash_completion();

}  // namespace lab
