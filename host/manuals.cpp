// The manual pages, the bash completion and the desktop entries, from the tables of programs
// and options.
#include "host/manuals.h"

#include <string>

#include "host/options.h"

namespace host {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

// An option as the manual's tag shows it: name in bold, its value in italics.
std::string option_tag(const OptionSpec& option) {
    std::string tag;
    if (option.alias) tag += "\\fB" + roff_text(option.alias) + "\\fR, ";
    tag += "\\fB" + roff_text(option.name) + "\\fR";
    if (option.argument) tag += " \\fI" + roff_text(option.argument) + "\\fR";
    return tag;
}

}  // namespace

std::string manual_page(const Program& program, const InstalledPaths& paths, std::string_view date,
                        std::string_view version) {
    const std::string name = program.name;
    std::string page;
    page += ".\\\" Made from the program's tables of options and programs; do not edit.\n";
    page += ".TH " + upper(name) + " 1 \"" + std::string(date) + "\" \"Vortrel " +
            std::string(version) + "\" \"Vortrel\"\n";
    page += ".SH NAME\n" + name + " \\- " + roff_text(program.description) + "\n";
    page += ".SH SYNOPSIS\n.B " + name + "\n.RI [ OPTION ]...\n";
    page += ".SH DESCRIPTION\n";
    for (const std::string& paragraph : help_introduction(program.name)) {
        page += roff_text(paragraph) + "\n.PP\n";
    }
    page += roff_text(name + " is " + program.description + ".") + "\n";
    page += ".SH OPTIONS\n";
    for (const OptionSpec& option : option_table()) {
        std::string description = option.summary;
        if (*option.more) description += std::string(" ") + option.more;
        page += ".TP\n" + option_tag(option) + "\n" + roff_text(description) + "\n";
    }
    for (const HelpSection& section : help_sections()) {
        page += ".SH " + upper(section.title) + "\n";
        for (size_t k = 0; k < section.paragraphs.size(); ++k) {
            if (k > 0) page += ".PP\n";
            page += roff_text(section.paragraphs[k]) + "\n";
        }
    }
    page += ".SH FILES\n";
    page += ".TP\n.I " + roff_text(paths.window_module) + "\n" +
            roff_text(
                "The window module, loaded only when a window opens: a headless run needs "
                "no display library.") +
            "\n";
    page += ".TP\n.I " + roff_text(paths.guide) + "\n" +
            roff_text("The guide to the three programs, with pictures of their screens.") + "\n";
    page += ".TP\n.I " + roff_text("vortrel-" + name + "-N.png") + "\n" +
            roff_text(
                "A screenshot saved with Ctrl+F5 in a window, in the current folder (N "
                "from 1 on, the first free).") +
            "\n";
    page += ".SH SEE ALSO\n";
    std::string others;
    for (const Program& other : programs()) {
        if (other.name == program.name) continue;
        if (!others.empty()) others += ",\n";
        others += ".BR " + std::string(other.name) + " (1)";
    }
    page += others + "\n";
    return page;
}

std::string desktop_entry(const Program& program) {
    std::string comment = program.description;
    if (!comment.empty() && comment[0] >= 'a' && comment[0] <= 'z') comment[0] -= 'a' - 'A';
    const std::string name = program.name;
    std::string entry = "[Desktop Entry]\n";
    auto key = [&](const char* key, const std::string& value) {
        entry += std::string(key) + "=" + value + "\n";
    };
    key("Type", "Application");
    key("Name", name);
    key("Comment", comment);
    key("Exec", name);
    key("Icon", "org.vortrel." + name);
    key("Terminal", "false");
    key("Categories", "Science;Physics;");
    key("Keywords", "physics;simulation;DOS;emulator;" + name + ";");
    return entry;
}

std::string bash_completion() {
    std::string names, options, values;
    for (const Program& program : programs()) names += std::string(" ") + program.name;
    for (const OptionSpec& option : option_table()) {
        options += std::string(" ") + option.name;
        if (!option.argument) continue;
        values += std::string("        ") + option.name + ")\n";
        switch (option.value) {
            case OptionValue::FILE:
                values +=
                    "            compopt -o filenames 2>/dev/null\n"
                    "            COMPREPLY=($(compgen -f -- \"$cur\"))\n";
                break;
            case OptionValue::WORDS:
                values += std::string("            COMPREPLY=($(compgen -W \"") + option.choices +
                          "\" -- \"$cur\"))\n";
                break;
            default:
                values += "            COMPREPLY=()\n";
                break;
        }
        values += "            return ;;\n";
    }
    return "# bash completion for" + names +
           ": the emulated PC's options.\n"
           "# Made from the programs' table of options; do not edit.\n"
           "_vortrel() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    # --name=value: bash splits the word at the '='.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]] && (( COMP_CWORD > 1 )); then\n"
           "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
           "    fi\n"
           "    case $prev in\n" +
           values +
           "    esac\n"
           "    COMPREPLY=($(compgen -W \"" +
           options.substr(1) +
           "\" -- \"$cur\"))\n"
           "}\n"
           "complete -F _vortrel" +
           names + "\n";
}

}  // namespace host
