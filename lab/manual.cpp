// vortrel-lab's manual page and completion, from option_docs().
#include "lab/manual.h"

#include <vector>

#include "lab/cli.h"
#include "manpages/roff.h"

namespace lab {

namespace {

using manpages::roff_text;

const char* const SUBCOMMANDS[][2] = {
    {"orbit",
     "An orbit (bifurcation) diagram: one column per value of F, w or b, each from --starts "
     "initial conditions (or, with --continue yes, from the last strobe of the column before), "
     "--transient drive periods left out and then --samples strobes of x or v drawn as a "
     "density of hits on a log colour map."},
    {"section",
     "A Poincare section: the strobes of --starts trajectories at the drive phase --phase, x "
     "across and v up, millions of points if asked, drawn as a density."},
    {"plane",
     "A plane of two parameters (any two of F, w and b), each pixel one run from (x0, v0), "
     "coloured by the largest Lyapunov exponent (from the tangent-linear equations integrated "
     "alongside) or by the period of the settled motion (1 to 8, chaotic, escaped)."},
    {"basin",
     "Basins of attraction: a grid of starts (x0, v0), each coloured by the periodic attractor "
     "it settles on, by chaotic motion or by escape over the cubic well's rim."},
    {"replay",
     "Makes the run a description FILE.json records again, byte for byte (all four files); "
     "with --resume, only the tiles a stopped run did not keep in PREFIX.partial."},
};

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : between) + word;
    return out;
}

}  // namespace

std::string manual_page(std::string_view date, std::string_view version, std::string_view guide) {
    std::string page = ".\\\" Made from vortrel-lab's table of options; do not edit.\n";
    page += ".TH VORTREL\\-LAB 1 \"" + std::string(date) + "\" \"Vortrel " + std::string(version) +
            "\" \"Vortrel\"\n";
    page +=
        ".SH NAME\nvortrel\\-lab \\- the driven well as a research instrument: orbit "
        "diagrams, Poincare sections, Lyapunov planes and basins\n";
    page +=
        ".SH SYNOPSIS\n.B vortrel\\-lab\n.BR orbit | section | plane | basin\n"
        ".RI [ OPTION \" \" VALUE ]...\n.br\n.B vortrel\\-lab replay\n.I FILE.json\n"
        ".RB [ \\-\\-out\n.IR PREFIX ]\n.RB [ \\-\\-threads\n.IR N ]\n.RB [ \\-\\-resume ]\n";
    page += ".SH DESCRIPTION\n" +
            roff_text(
                "vortrel-lab integrates the driven, damped well x'' + b x' + V'(x) = F sin(w t), "
                "quartic V'(x) = x^3 or cubic V'(x) = x - x^2, with chaoplot's force laws, by "
                "Dormand and Prince's 8th-order Runge-Kutta method with step-size control, and "
                "takes every strobe exactly at t = (k + phase) 2 pi / w from its dense output.") +
            "\n.PP\n" +
            roff_text(
                "Each run writes PREFIX.png (with axes, tick numbers, title and colour bar or "
                "legend; its text chunks hold the run's whole description), PREFIX.csv and "
                "PREFIX.npy (the numbers, as shortest round-trip decimals and as a float64 "
                "NumPy array) and PREFIX.json (parameters, method, tolerances, version and the "
                "canonical command). The same bytes come out for any --threads and, built with "
                "MPI, for any number of ranks.") +
            "\n";
    page += ".SH SUBCOMMANDS\n";
    for (const auto& [name, text] : SUBCOMMANDS)
        page += ".TP\n.B " + std::string(name) + "\n" + roff_text(text) + "\n";
    page += ".SH OPTIONS\n" +
            roff_text(
                "An option's value follows it as the next argument. X is a number, N a count; "
                "the subcommands that take an option follow its description when not all do.") +
            "\n";
    for (const OptionDoc& o : option_docs()) {
        std::string tag = "\\fB\\-\\-" + roff_text(o.name) + "\\fR";
        if (!o.alias.empty()) tag = "\\fB\\-\\-" + roff_text(o.alias) + "\\fR, " + tag;
        if (!o.value.empty()) tag += " \\fI" + roff_text(o.value) + "\\fR";
        std::string text = o.help;
        if (o.subcommands.size() < 4) text += " (" + joined(o.subcommands, ", ") + ")";
        page += ".TP\n" + tag + "\n" + roff_text(text) + ".\n";
    }
    page += ".SH INTERRUPTION\n" +
            roff_text(
                "Runs over a second show a progress line on standard error (fraction, rate, "
                "time left). Ctrl+C or SIGTERM lets the tiles under way finish, keeps the "
                "finished ones in PREFIX.partial beside PREFIX.json and ends with status 130; "
                "vortrel-lab replay PREFIX.json --resume makes the rest, on one process or "
                "under mpirun, and its files are those of a run never stopped.") +
            "\n";
    page += ".SH MPI\n" +
            roff_text(
                "Built with MPI, mpirun -np N vortrel-lab plane ... shares the tiles among the "
                "ranks as they become free, and rank 0 writes one set of files, the same bytes "
                "as one process.") +
            "\n";
    page +=
        ".SH EXIT STATUS\n.TP\n.B 0\nThe run was made and its files written.\n"
        ".TP\n.B 1\nA file could not be written.\n"
        ".TP\n.B 2\n" +
        roff_text("A bad argument or description, named in one line on standard error.") +
        "\n.TP\n.B 130\nStopped by a signal, the finished tiles kept for \\-\\-resume.\n";
    page += ".SH EXAMPLES\n.nf\n" +
            roff_text(
                "vortrel-lab orbit --from 0 --to 12 --width 1200 --height 600\n"
                "vortrel-lab section --starts 8 --samples 25000 --width 700 --height 700\n"
                "mpirun -np 4 vortrel-lab plane --width 1024 --height 768 --threads 4\n"
                "vortrel-lab replay plane.json --resume") +
            "\n.fi\n";
    page += ".SH FILES\n.TP\n.I " + roff_text(guide) + "\n" +
            roff_text("The Lab's chapter of the guide, with each picture's command.") + "\n";
    page += ".SH SEE ALSO\n.BR chaoplot (1),\n.BR mpirun (1)\n";
    return page;
}

std::string bash_completion() {
    std::vector<std::string> names;
    for (const auto& subcommand : SUBCOMMANDS) names.push_back(subcommand[0]);
    // Per subcommand, its options; per option taking words, the words.
    std::string options, values;
    for (const std::string& name : names) {
        std::vector<std::string> taken;
        for (const OptionDoc& o : option_docs())
            for (const std::string& s : o.subcommands)
                if (s == name) taken.push_back("--" + o.name);
        options += "        " + name + ") options=\"" + joined(taken, " ") + "\" ;;\n";
    }
    for (const OptionDoc& o : option_docs()) {
        if (o.value.empty()) continue;
        values += "        --" + o.name + (o.alias.empty() ? "" : "|--" + o.alias) + ") ";
        if (o.value.find('|') != std::string::npos) {
            std::string words = o.value;
            for (char& c : words)
                if (c == '|') c = ' ';
            values += "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\")) ;;\n";
        } else if (o.value == "PREFIX") {
            values +=
                "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
        } else {
            values += "COMPREPLY=() ;;\n";
        }
    }
    return "# bash completion for vortrel-lab: its subcommands and their options.\n"
           "# Made from vortrel-lab's table of options; do not edit.\n"
           "_vortrel_lab() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev= options=\n"
           "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    if (( COMP_CWORD == 1 )); then\n"
           "        COMPREPLY=($(compgen -W \"" +
           joined(names, " ") +
           " --help\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ ${COMP_WORDS[1]} == replay ]] && (( COMP_CWORD == 2 )); then\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        COMPREPLY=($(compgen -f -X '!*.json' -- \"$cur\") $(compgen -d -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case $prev in\n" +
           values +
           "        *)\n"
           "            case ${COMP_WORDS[1]} in\n" +
           options +
           "            esac\n"
           "            COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")) ;;\n"
           "    esac\n"
           "}\n"
           "complete -F _vortrel_lab vortrel-lab\n";
}

}  // namespace lab
