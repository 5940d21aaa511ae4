// document-builder: turns a prepared text into the document image that the
// viewer carries, or checks it and prints its figures.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "project_version.h"
#include "viewer/document/builder_files.h"
#include "viewer/document/document_builder.h"
#include "viewer/document/document_stats.h"
#include "viewer/document/image_source.h"

namespace {

// A banner of 80 characters of four UTF-8 bytes each, after a byte order mark
// and before a line end.
constexpr std::size_t max_banner_file_length = 3 + 4 * document::banner_length + 2;

// Printed to stdout for --help, and to stderr after a usage error.
constexpr const char* usage =
    "usage: document-builder [--encoding utf-8|cp437] [--banner FILE] [--stats] [--output FILE] "
    "TEXT\n"
    "\n"
    "Checks the prepared TEXT and, with --output, writes the C++ source that places\n"
    "the document image and the banner in the viewer.\n"
    "\n"
    "  --encoding utf-8  TEXT is UTF-8 (the default); every character needs a code\n"
    "                    page 437 form, and the glyphs \u263A to \u25BC and \u2302 stand for\n"
    "                    the bytes 0x01-0x1F and 0x7F, except \u25D9 and \u266A (0x0A, 0x0D),\n"
    "                    which are refused: those bytes only end lines\n"
    "  --encoding cp437  TEXT is code page 437 bytes, taken as they stand\n"
    "  --banner FILE     one line of at most 80 characters (UTF-8), centred in the\n"
    "                    banner row; without it the banner row is empty\n"
    "  --stats           print the document's figures\n"
    "  --output FILE     write the image source to FILE; without it, only check\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Line ends may be LF or CR LF; they become CR LF. Errors are reported as\n"
    "FILE:LINE:COLUMN: error: REASON, with exit status 1 and no output file.\n"
    "\n"
    "The manual: man document-builder\n";

// Reads a text, refusing it as soon as it is longer than any that could fit.
bool read_text(const std::string& name, std::size_t max_bytes, const std::string& limit,
               std::string& contents) {
    // A file over the limit is not a failure to read_text_file, which hands back one byte more
    // than max_bytes; hence the second check below. limit is the end of that message, saying why
    // the size matters.
    if (const auto failure = document::read_text_file(name, max_bytes, contents)) {
        std::cerr << name << ": error: " << *failure << "\n";
        return false;
    }
    if (contents.size() > max_bytes) {
        std::cerr << name << ": error: too large: more than " << max_bytes << " bytes; " << limit
                  << "\n";
        return false;
    }
    return true;
}

// Standard output may be full or closed; what was printed must not be lost
// without a word.
bool flush_standard_output() {
    std::cout.flush();
    // The flush goes through both layers, cout and then the C stream, because an error left to the
    // flush at exit would not change the exit status.
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return true;
    }
    std::cerr << "document-builder: error: cannot write to standard output: "
              << std::strerror(errno) << "\n";
    return false;
}

// Status 2 marks a wrong command line; other failures end with 1.
int fail_usage(const std::string& message) {
    std::cerr << "document-builder: " << message << "\n" << usage;
    return 2;
}

}  // namespace

// Reads the options, then checks the output name, builds the document, builds the banner, prints
// the figures and writes the output, in that order. A failed step returns at once, so the output
// file is touched only when all before it went well, and an older one stays as it was.
int main(int argc, char** argv) {
    document::Encoding encoding = document::Encoding::utf8;
    std::string banner_file, output_file, text_file;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Takes the next argument as the option's value and steps i past it, so the loop does not
        // see it again. It is taken whatever it looks like: after --banner, --stats is a file
        // name.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                return false;
            }
            into = argv[++i];
            return true;
        };
        // Takes effect as soon as it is reached, so an error in an earlier argument wins and later
        // ones are not read.
        if (argument == "--help") {
            std::cout << usage;
            return flush_standard_output() ? 0 : 1;
        } else if (argument == "--version") {
            std::cout << "document-builder " << project::version << "\n";
            return flush_standard_output() ? 0 : 1;
        } else if (argument == "--stats") {
            stats = true;
        } else if (argument == "--encoding") {
            std::string name;
            // value has to come first, since it fills name; a missing value and an unknown one get
            // the same message.
            if (!value(name) || (name != "utf-8" && name != "cp437")) {
                return fail_usage("--encoding takes utf-8 or cp437");
            }
            encoding = name == "cp437" ? document::Encoding::cp437 : document::Encoding::utf8;
        } else if (argument == "--banner") {
            if (!value(banner_file)) {
                return fail_usage("--banner takes a file name");
            }
        } else if (argument == "--output") {
            if (!value(output_file)) {
                return fail_usage("--output takes a file name");
            }
        } else if (!argument.empty() && argument[0] == '-') {
            // A lone dash is refused here as well, so it cannot stand for standard input.
            return fail_usage("unknown option " + argument);
        } else if (text_file.empty()) {
            text_file = argument;
        } else {
            return fail_usage("only one TEXT may be given");
        }
    }
    // An empty TEXT argument ends up here too.
    if (text_file.empty()) {
        return fail_usage("no TEXT given");
    }

    if (!output_file.empty()) {
        std::vector<std::string> inputs{text_file};
        if (!banner_file.empty()) {
            inputs.push_back(banner_file);
        }
        // Done before the inputs are read, so a bad output name is reported even if the text has
        // errors too.
        if (const auto refusal = document::refuse_output(output_file, inputs)) {
            std::cerr << output_file << ": error: " << *refusal << "\n";
            return 1;
        }
    }

    std::string text;
    // The limit is 262143 bytes for UTF-8 (3 + 4 * 65535) and 65535 for code page 437.
    if (!read_text(
            text_file, document::max_text_length(encoding),
            "the image holds at most " + std::to_string(document::max_document_length) + " bytes",
            text)) {
        return 1;
    }
    auto built = document::build_document(text, encoding, text_file);
    if (const auto* failure = std::get_if<document::Diagnostic>(&built)) {
        std::cerr << failure->format("error") << "\n";
        return 1;
    }
    // A reference into built, which has to live until the figures and the source are made.
    const auto& image = std::get<document::BuiltDocument>(built);
    // Warnings go to stderr and leave the exit status alone.
    for (const auto& warning : image.warnings) {
        std::cerr << warning.format("warning") << "\n";
    }

    // Starts as all NUL bytes, which is what the banner row holds when no --banner is given.
    document::Banner banner{};
    if (!banner_file.empty()) {
        std::string banner_text;
        if (!read_text(
                banner_file, max_banner_file_length,
                "a banner holds at most " + std::to_string(document::banner_length) + " characters",
                banner_text)) {
            return 1;
        }
        auto centred = document::build_banner(banner_text, banner_file);
        if (const auto* failure = std::get_if<document::Diagnostic>(&centred)) {
            std::cerr << failure->format("error") << "\n";
            return 1;
        }
        banner = std::get<document::Banner>(centred);
    }

    if (stats) {
        std::cout << document::format_stats(document::compute_stats(image.image()));
        // If the figures cannot be printed, the output is not written either.
        if (!flush_standard_output()) {
            return 1;
        }
    }
    if (!output_file.empty()) {
        if (const auto failure = document::write_file_whole(
                output_file, document::image_source(image, banner, text_file))) {
            std::cerr << output_file << ": error: " << *failure << "\n";
            return 1;
        }
    }
    return 0;
}
