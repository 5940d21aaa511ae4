#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/memory_files.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_backend.h"
#include "viewer/document/document_builder.h"
#include "viewer/main_loop.h"
#include "viewer/viewer.h"

namespace test_support {

// Builds an image from a prepared text (UTF-8, LF line ends); fails the test
// if the builder refuses it.
inline document::BuiltDocument build_fixture(std::string_view text) {
    auto built = document::build_document(text, document::Encoding::utf8, "fixture");
    if (const auto* failure = std::get_if<document::Diagnostic>(&built)) {
        ADD_FAILURE() << failure->format("error");
        return {};
    }
    return std::get<document::BuiltDocument>(std::move(built));
}

// A text of `lines` lines reading "line 0", "line 1", ...
inline std::string numbered_lines(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

inline document::Banner make_banner(std::string_view notice) {
    auto built = document::build_banner(notice, "banner");
    return std::get<document::Banner>(built);
}

// A viewer over a fixture document, an in-memory screen, scripted keys and
// in-memory files, or the file service that a test hands in.
class ViewerHarness {
public:
    explicit ViewerHarness(document::BuiltDocument built,
                           document::Banner banner = make_banner("TEST BANNER"))
        : ViewerHarness(std::move(built), files, banner) {}
    ViewerHarness(document::BuiltDocument built, console::FileService& file_service,
                  document::Banner banner = make_banner("TEST BANNER"))
        : built_(std::move(built)),
          image_(built_.image()),
          banner_(banner),
          console_(backend, file_service),
          viewer{console_, image_, banner_} {}
    explicit ViewerHarness(std::string_view text) : ViewerHarness(build_fixture(text)) {}

    // Runs the viewer from its start with these keys; the script's end is Escape.
    void run(const std::vector<console::Key>& keys) {
        for (const console::Key& key : keys) {
            backend.add(key);
        }
        viewer::run_viewer(viewer);
    }

    // Resumes the loop at `point` and runs until the keys are used up and
    // the loop reads once more. The Escape answered there is carried out (the
    // quit blanks the status row; backend.screen_at_script_end() holds the
    // screen before it), but the program is not ended.
    void run_from(viewer::ReEntry point, const std::vector<console::Key>& keys) {
        for (const console::Key& key : keys) {
            backend.add(key);
        }
        const int before = backend.reads_past_script();
        while (point != viewer::ReEntry::quit && backend.reads_past_script() == before) {
            point = viewer::resume_at(viewer, point);
        }
    }

    const console::Screen& screen() const { return console_.screen(); }

    // The characters of a row, as bytes.
    std::string row_text(int row) const { return screen_row_text(screen(), row); }
    std::uint8_t attribute(int row, int column) const {
        return screen().cell(row, column).attribute;
    }

    ScriptedBackend backend;
    MemoryFiles files;

private:
    document::BuiltDocument built_;
    document::Image image_;
    document::Banner banner_;
    console::Console console_;

public:
    viewer::Viewer viewer;
};

// Keys as the keyboard reports them.
inline constexpr console::Key key_left{0x4B, 0};
inline constexpr console::Key key_right{0x4D, 0};
inline constexpr console::Key key_home{0x47, 0};
inline constexpr console::Key key_end{0x4F, 0};
inline constexpr console::Key key_page_up{0x49, 0};
inline constexpr console::Key key_page_down{0x51, 0};
inline constexpr console::Key key_up{0x48, 0};
inline constexpr console::Key key_down{0x50, 0};
inline constexpr console::Key key_insert{0x52, 0};
inline constexpr console::Key key_delete{0x53, 0};
inline constexpr console::Key key_enter{0x1C, 0x0D};
inline constexpr console::Key key_escape{0x01, 0x1B};
inline constexpr console::Key key_backspace{0x0E, 0x08};
inline constexpr console::Key key_t{0x14, 't'};
inline constexpr console::Key key_f{0x21, 'f'};
inline constexpr console::Key key_c{0x2E, 'c'};
inline constexpr console::Key key_n{0x31, 'n'};
inline constexpr console::Key key_f1{0x3B, 0};
inline constexpr console::Key key_f10{0x44, 0};

inline console::Key function_key(int number) {
    return console::Key{static_cast<std::uint8_t>(0x3A + number), 0};
}

// The key a US PC keyboard reports for a printable ASCII character.
console::Key typed(char character);
std::vector<console::Key> typed_text(std::string_view text);

}  // namespace test_support
