// document-builder: turns a prepared text into the document image that the
// viewer carries, or checks it and prints its figures.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "document/document_builder.h"
#include "document/document_stats.h"
#include "document/image_source.h"
#include "project_version.h"

namespace {

constexpr const char* usage =
    "usage: document-builder [--encoding utf-8|cp437] [--banner FILE] [--stats] [--output FILE] "
    "TEXT\n"
    "\n"
    "Checks the prepared TEXT and, with --output, writes the C++ source that places\n"
    "the document image and the banner in the viewer.\n"
    "\n"
    "  --encoding utf-8  TEXT is UTF-8; every character needs a code page 437 form,\n"
    "                    and the glyphs \u263A to \u25BC and \u2302 stand for bytes 0x01-0x1F, "
    "0x7F\n"
    "                    (the default)\n"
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

bool read_file(const std::string& name, std::string& contents) {
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        std::cerr << name << ": error: cannot read: it is a directory\n";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::cerr << name << ": error: cannot read: " << std::strerror(errno) << "\n";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        std::cerr << name << ": error: cannot read: " << std::strerror(errno) << "\n";
        return false;
    }
    contents = buffer.str();
    return true;
}

// Writes through a temporary file and a rename, so that a failed build leaves
// no output, and an old one stays whole until the new one is complete.
bool write_atomically(const std::string& name, const std::string& contents) {
    const std::string temporary = name + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        out.close();
        if (!out) {
            std::cerr << temporary << ": error: cannot write: " << std::strerror(errno) << "\n";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::cerr << name << ": error: cannot write: " << std::strerror(errno) << "\n";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int fail_usage(const std::string& message) {
    std::cerr << "document-builder: " << message << "\n" << usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    document::Encoding encoding = document::Encoding::utf8;
    std::string banner_file, output_file, text_file;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (argument == "--help") {
            std::cout << usage;
            return 0;
        } else if (argument == "--version") {
            std::cout << "document-builder " << project::version << "\n";
            return 0;
        } else if (argument == "--stats") {
            stats = true;
        } else if (argument == "--encoding") {
            std::string name;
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
            return fail_usage("unknown option " + argument);
        } else if (text_file.empty()) {
            text_file = argument;
        } else {
            return fail_usage("only one TEXT may be given");
        }
    }
    if (text_file.empty()) {
        return fail_usage("no TEXT given");
    }

    std::string text;
    if (!read_file(text_file, text)) {
        return 1;
    }
    auto built = document::build_document(text, encoding, text_file);
    if (const auto* failure = std::get_if<document::Diagnostic>(&built)) {
        std::cerr << failure->format("error") << "\n";
        return 1;
    }
    const auto& image = std::get<document::BuiltDocument>(built);
    for (const auto& warning : image.warnings) {
        std::cerr << warning.format("warning") << "\n";
    }

    document::Banner banner{};
    if (!banner_file.empty()) {
        std::string banner_text;
        if (!read_file(banner_file, banner_text)) {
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
    }
    if (!output_file.empty() &&
        !write_atomically(output_file, document::image_source(image, banner, text_file))) {
        return 1;
    }
    return 0;
}
