// The manual pages, the bash completion and the desktop entries against the table of options
// and programs they are made from (and --help, made from the same table): every option in each,
// and roff's control characters kept from the running text.
#include "host/manuals.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "host/options.h"
#include "host/programs.h"

namespace {

const host::InstalledPaths PATHS{"/opt/v/lib/vortrel/vortrel-window.so",
                                 "/opt/v/share/doc/vortrel/guide.md"};

// An option's name as a manual page writes it: \- for each hyphen.
std::string roff_name(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) out += *c == '-' ? std::string("\\-") : std::string(1, *c);
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(RoffText, ControlCharactersAndHyphensAreEscaped) {
    const struct {
        const char* text;
        const char* roff;
    } cases[] = {
        {".TH at the start", "\\&.TH at the start"},
        {"'quote first", "\\&'quote first"},
        {"a.b 'c'", "a.b 'c'"},
        {"back\\slash", "back\\eslash"},
        {"--keys {Ctrl-Break}", "\\-\\-keys {Ctrl\\-Break}"},
        {"Poincaré", "Poincaré"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::roff_text(c.text), c.roff) << c.text;
}

TEST(Manuals, EveryOptionIsInTheHelpTheManualPagesAndTheCompletion) {
    const std::string completion = host::bash_completion();
    // The words offered where an option may stand: the last list the script gives compgen.
    const size_t list = completion.rfind("compgen -W \"") + 12;
    const std::string option_words =
        " " + completion.substr(list, completion.find('"', list) - list) + " ";
    for (const host::Program& program : host::programs()) {
        SCOPED_TRACE(program.name);
        const std::string help = host::help_text(program.name);
        const std::string page = host::manual_page(program, PATHS, "2027-01-04", "9.9");
        EXPECT_EQ(page.rfind(".\\\"", 0), 0u);
        EXPECT_NE(page.find(".TH " + upper(program.name) + " 1 \"2027-01-04\" \"Vortrel 9.9\""),
                  std::string::npos);
        EXPECT_NE(page.find(".SH NAME\n" + std::string(program.name) + " \\- " +
                            host::roff_text(program.description) + "\n"),
                  std::string::npos);
        for (const char* file :
             {"/opt/v/lib/vortrel/vortrel\\-window.so", "/opt/v/share/doc/vortrel/guide.md"}) {
            EXPECT_NE(page.find(".I " + std::string(file) + "\n"), std::string::npos) << file;
        }
        for (const host::OptionSpec& option : host::option_table()) {
            SCOPED_TRACE(option.name);
            std::string usage = option.name;
            if (option.argument) usage += std::string(" ") + option.argument;
            EXPECT_NE(help.find(" " + usage + (option.argument ? "" : " ")), std::string::npos);
            std::string tag = "\\fB" + roff_name(option.name) + "\\fR";
            if (option.argument) tag += " \\fI" + roff_name(option.argument) + "\\fR";
            EXPECT_NE(page.find(tag + "\n" + host::roff_text(option.summary)), std::string::npos);
            EXPECT_NE(option_words.find(std::string(" ") + option.name + " "), std::string::npos);
            if (option.value == host::OptionValue::WORDS) {
                EXPECT_NE(completion.find(std::string("compgen -W \"") + option.choices + "\""),
                          std::string::npos);
            }
        }
        for (const host::HelpSection& section : host::help_sections()) {
            EXPECT_NE(help.find("\n" + section.title + ":\n"), std::string::npos);
            EXPECT_NE(page.find(".SH " + upper(section.title) + "\n"), std::string::npos)
                << section.title;
        }
        // No line of the page's text may start with a control character it does not mean.
        size_t at = 0;
        while ((at = page.find('\n', at)) != std::string::npos) {
            ++at;
            if (at < page.size() && page[at] == '\'') ADD_FAILURE() << page.substr(at, 40);
        }
        EXPECT_NE(completion.find("complete -F _vortrel"), std::string::npos);
        EXPECT_NE(completion.find(std::string(" ") + program.name), std::string::npos);
        const std::string entry = host::desktop_entry(program);
        EXPECT_NE(entry.find("\nExec=" + std::string(program.name) + "\n"), std::string::npos);
        EXPECT_NE(entry.find("\nIcon=org.vortrel." + std::string(program.name) + "\n"),
                  std::string::npos);
    }
}

}  // namespace
