/*
 * Decides from the arguments whether the viewer runs, prints a text or refuses, and leaves the
 * printing and exiting to the caller. read_command_line looks at the first argument alone, and
 * help_text supplies the long answer, built around the name it is given.
 */
#include "viewer/command_line.h"

namespace viewer {

namespace {

std::string help_text(std::string_view program) {
    const std::string name(program);
    return "usage: " + name + " [--help | --version]\n" +
           "\n"
           "Shows the document built into it on a 25 by 80 text screen, in a terminal\n"
           "of at least 80 by 24. It takes no other arguments and reads no files.\n"
           "\n"
           "  Up, Down       scroll one line\n"
           "  PgUp, PgDn     page back or forward 22 lines\n"
           "  Home, End      first page, last page\n"
           "  Left, Right    shift the view 20 columns sideways\n"
           "  F1 to F10      jump to section 1 to 9, and 0\n"
           "  F              find a string (letters in either case)\n"
           "  C              continue: find the string again\n"
           "  N              go to a line number\n"
           "  T              write the document to a file, or print it (LPT1, LPT2, PRN)\n"
           "  Esc            quit\n"
           "\n"
           "The manual: man " +
           name + "\n";
}

}  // namespace

CommandLine read_command_line(std::span<const char* const> arguments, std::string_view program,
                              std::string_view version) {
    // The defaults in CommandLine stand for a normal start: run, no text, status 0.
    if (arguments.empty()) {
        return {};
    }
    const std::string_view first = arguments.front();
    const std::string name(program);
    // Whatever follows the first argument is not looked at, so --help with a stray word after it
    // still prints the help.
    if (first == "--help") {
        return {CommandLine::Action::print, help_text(program), 0};
    }
    if (first == "--version") {
        return {CommandLine::Action::print, name + " " + std::string(version) + "\n", 0};
    }
    std::string refusal = name + ": ";
    // A dash alone counts as an option too; with viewer as the name, -x gives "viewer: unknown
    // option -x (see viewer --help)".
    if (first.starts_with('-')) {
        refusal.append("unknown option ").append(first);
    } else {
        // A file name is the likeliest mistake: say why the viewer will not open it.
        refusal.append("unexpected argument ").append(first).append(": the document is built in");
    }
    refusal.append(" (see ").append(name).append(" --help)\n");
    return {CommandLine::Action::refuse, refusal, 2};
}

}  // namespace viewer
