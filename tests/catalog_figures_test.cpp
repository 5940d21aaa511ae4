// The figures of the shipped catalog, built from viewer/document/catalog.txt
// through the document builder as the build embeds it. The viewer's edge
// cases (End at line 970, F1 to line 112, F10 to the heading on line 814, the
// empty first row) and other tests rely on them, so an edit of the catalog
// that moves one of them fails here, naming the figure that moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/document/document_builder.h"
#include "viewer/document/document_stats.h"
#include "viewer/document/image.h"

namespace {

using document::BuiltDocument;
using document::DocumentStats;

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Catalog {
    BuiltDocument built;
    DocumentStats stats;

    int lines() const { return static_cast<int>(built.line_table.size()) - 1; }

    // Line i's bytes, without its CR LF.
    std::span<const std::uint8_t> line(int i) const {
        const std::size_t start = built.line_table[static_cast<std::size_t>(i)];
        const std::size_t next = built.line_table[static_cast<std::size_t>(i) + 1];
        return std::span<const std::uint8_t>(built.text).subspan(start, next - start - 2);
    }
};

// Built once; a catalog that is missing or that the builder refuses fails
// every test rather than skipping it.
const Catalog* catalog() {
    static const std::optional<Catalog> built = []() -> std::optional<Catalog> {
        const auto text = read_file(CATALOG_TEXT_PATH);
        if (!text) {
            return std::nullopt;
        }
        auto result = document::build_document(*text, document::Encoding::utf8, "catalog.txt");
        if (std::holds_alternative<document::Diagnostic>(result)) {
            return std::nullopt;
        }
        Catalog c{std::get<BuiltDocument>(std::move(result)), {}};
        c.stats = document::compute_stats(c.built.image());
        return c;
    }();
    return built ? &*built : nullptr;
}

bool is_hex_digit(std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

int hex_value(std::uint8_t b) {
    return b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10;
}

// What the line renderer makes of a line that holds only colour escapes and
// section markers as markup: the cells it draws and the attributes it sets,
// in order, with the cell before which each is set.
struct LineScan {
    int cells = 0;
    std::vector<int> colours;
    std::vector<int> colour_cells;
    int markers = 0;
};

LineScan scan(std::span<const std::uint8_t> line) {
    LineScan s;
    for (std::size_t p = 0; p < line.size(); ++p) {
        if (line[p] == '~' && p + 1 < line.size() && line[p + 1] == '#') {
            ++s.markers;
            p += 2;
        } else if (line[p] == '~' && p + 2 < line.size() && is_hex_digit(line[p + 1]) &&
                   is_hex_digit(line[p + 2])) {
            s.colours.push_back(16 * hex_value(line[p + 1]) + hex_value(line[p + 2]));
            s.colour_cells.push_back(s.cells);
            p += 2;
        } else {
            ++s.cells;
        }
    }
    return s;
}

struct Figure {
    const char* name;
    std::size_t actual;
    std::size_t expected;
};

void expect_figures(const std::vector<Figure>& figures) {
    for (const Figure& f : figures) {
        EXPECT_EQ(f.actual, f.expected) << "figure: " << f.name;
    }
}

std::size_t count_lines(const Catalog& c, const std::function<bool(int)>& holds) {
    std::size_t n = 0;
    for (int i = 0; i < c.lines(); ++i) {
        n += holds(i) ? 1u : 0u;
    }
    return n;
}

#define REQUIRE_CATALOG(c)        \
    const Catalog* c = catalog(); \
    ASSERT_NE(c, nullptr) << "the builder could not build " << CATALOG_TEXT_PATH

TEST(CatalogFigures, SizeLinesAndWidths) {
    REQUIRE_CATALOG(c);
    const DocumentStats& s = c->stats;
    const auto lines = static_cast<std::size_t>(c->lines());
    expect_figures({
        {"bytes (document_length)", s.bytes, 49227},
        {"lines", s.lines, 993},
        {"line_count (table entries)", s.line_count, 994},
        {"line table entries built", c->built.line_table.size(), 994},
        {"end sentinel", c->built.line_table.back(), 49227},
        {"empty lines", s.empty_lines, 182},
        {"last line is empty", c->line(c->lines() - 1).size(), 0},
        {"longest line (bytes)", s.longest_line_bytes, 89},
        {"widest line (cells)", s.widest_line_cells, 80},
        {"lines of exactly 80 cells", s.lines_of_80_cells, 65},
        {"lines with markup", s.lines_with_markup, 48},
        {"colour escapes with lower-case digits", s.colour_escapes_with_lower_case, 0},
        {"escaped tildes", s.escaped_tildes, 0},
        {"CR and LF bytes (one pair per line)",
         static_cast<std::size_t>(std::count(c->built.text.begin(), c->built.text.end(), '\r') +
                                  std::count(c->built.text.begin(), c->built.text.end(), '\n')),
         2 * lines},
        {"tabs and other control bytes",
         static_cast<std::size_t>(std::count_if(
             c->built.text.begin(), c->built.text.end(),
             [](std::uint8_t b) { return (b < 0x20 && b != '\r' && b != '\n') || b == 0x7F; })),
         0},
    });
}

TEST(CatalogFigures, ColourEscapesByAttribute) {
    REQUIRE_CATALOG(c);
    const struct {
        int attribute;
        std::size_t count;
    } expected[] = {{0x07, 36}, {0x70, 23}, {0x0F, 9}, {0x8F, 3}};
    std::size_t listed = 0;
    for (const auto& e : expected) {
        EXPECT_EQ(c->stats.colour_escapes[static_cast<std::size_t>(e.attribute)], e.count)
            << "figure: colour escapes for attribute 0x" << std::hex << e.attribute;
        listed += e.count;
    }
    std::size_t total = 0;
    for (const std::size_t n : c->stats.colour_escapes) {
        total += n;
    }
    expect_figures({{"colour escapes in all", total, 71},
                    {"colour escapes for attributes not listed", total - listed, 0}});
    // Every tilde opens a colour escape or a section marker: no other tilde.
    expect_figures(
        {{"tildes outside markup",
          static_cast<std::size_t>(std::count(c->built.text.begin(), c->built.text.end(), '~')) -
              total - c->stats.section_markers.size(),
          0}});
}

TEST(CatalogFigures, SectionMarkersInTextOrder) {
    REQUIRE_CATALOG(c);
    const struct {
        char character;
        int line;
        bool alone;  // the marker is the whole line, which then shows empty
    } expected[] = {{'1', 112, true},  {'2', 169, true}, {'3', 297, true}, {'4', 415, true},
                    {'5', 514, true},  {'7', 656, true}, {'6', 730, true}, {'8', 755, true},
                    {'0', 814, false}, {'9', 835, true}};
    const auto& markers = c->stats.section_markers;
    ASSERT_EQ(markers.size(), std::size(expected)) << "figure: section markers";
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const auto& e = expected[k];
        SCOPED_TRACE(testing::Message() << "section marker " << e.character);
        EXPECT_EQ(markers[k].character, e.character) << "figure: marker order";
        EXPECT_EQ(markers[k].line, e.line) << "figure: marker line";
        EXPECT_EQ(markers[k].byte, 0) << "figure: marker column";
        EXPECT_TRUE(c->line(e.line - 1).empty()) << "figure: empty line before the marker";
        const LineScan s = scan(c->line(e.line));
        if (e.alone) {
            EXPECT_EQ(c->line(e.line).size(), 3u) << "figure: marker stands alone";
        } else {
            // F10 shows the section's heading from column 0, in inverse video
            // that the same line turns back to normal.
            EXPECT_GT(s.cells, 0) << "figure: heading after the marker";
            EXPECT_EQ(s.colours, (std::vector<int>{0x70, 0x07})) << "figure: heading colours";
        }
    }
}

// How the colours are set and reset: within one line, or set to 0x0F on one
// line and reset a few lines later, the lines between relying on the
// attribute carrying over.
TEST(CatalogFigures, ColoursSetAndReset) {
    REQUIRE_CATALOG(c);
    std::size_t lines_with_pairs = 0;
    std::size_t pairs = 0;
    std::size_t bare_resets = 0;
    std::size_t nested_sets = 0;
    std::size_t escapes_after_cell_80 = 0;
    struct Carried {
        int colour;
        int from;
        int to;
    };
    std::vector<Carried> carried;
    Carried open{0, -1, -1};  // from -1: no colour set
    for (int i = 0; i < c->lines(); ++i) {
        const LineScan s = scan(c->line(i));
        bool paired_here = false;
        for (std::size_t k = 0; k < s.colours.size(); ++k) {
            // Escapes past the 80th cell are never drawn, so never applied.
            escapes_after_cell_80 += s.colour_cells[k] >= 80 ? 1u : 0u;
            const int colour = s.colours[k];
            if (colour != 0x07) {
                nested_sets += open.from >= 0 ? 1u : 0u;
                open = Carried{colour, i, i};
            } else if (open.from < 0) {
                ++bare_resets;
            } else if (open.from == i) {
                ++pairs;
                paired_here = true;
                open.from = -1;
            } else {
                carried.push_back(Carried{open.colour, open.from, i});
                open.from = -1;
            }
        }
        lines_with_pairs += paired_here ? 1u : 0u;
    }
    expect_figures({
        {"lines that set a colour and reset it to 0x07", lines_with_pairs, 30},
        {"colours set and reset within a line", pairs, 31},
        {"colours reset on a later line", carried.size(), 4},
        {"resets with no colour set (line 0's opening colour)", bare_resets, 1},
        {"colours set while another is still set", nested_sets, 0},
        {"colour left set at the end of the text", open.from >= 0 ? 1u : 0u, 0},
        {"colour escapes past the 80th cell", escapes_after_cell_80, 0},
    });
    for (const Carried& k : carried) {
        SCOPED_TRACE(testing::Message() << "colour set on line " << k.from);
        EXPECT_EQ(k.colour, 0x0F) << "figure: carried colour";
        EXPECT_GE(k.to - k.from, 1) << "figure: lines until the reset";
        EXPECT_LE(k.to - k.from, 4) << "figure: lines until the reset";
    }
}

TEST(CatalogFigures, BytesAbove7F) {
    REQUIRE_CATALOG(c);
    const auto in = [](std::uint8_t lo, std::uint8_t hi) {
        return [lo, hi](std::uint8_t b) { return b >= lo && b <= hi; };
    };
    const struct {
        const char* name;
        std::function<bool(std::uint8_t)> holds;
        std::size_t count;
        std::size_t lines;  // lines that hold them
    } classes[] = {
        {"line- and block-drawing bytes (0xB0-0xDF)", in(0xB0, 0xDF), 2024, 64},
        {"small bullets (0xF9)", in(0xF9, 0xF9), 145, 145},
        {"accented letters and currency signs (0x80-0xA8)", in(0x80, 0xA8), 26, 1},
        {"Greek letters (0xE0-0xEB)", in(0xE0, 0xEB), 6, 6},
        {"fraction signs (0xAB, 0xAC)", in(0xAB, 0xAC), 1, 1},
    };
    std::size_t classified = 0;
    for (const auto& k : classes) {
        const auto bytes = static_cast<std::size_t>(
            std::count_if(c->built.text.begin(), c->built.text.end(), k.holds));
        const std::size_t lines = count_lines(*c, [&](int i) {
            const auto l = c->line(i);
            return std::any_of(l.begin(), l.end(), k.holds);
        });
        expect_figures({{k.name, bytes, k.count}});
        EXPECT_EQ(lines, k.lines) << "figure: lines holding " << k.name;
        classified += bytes;
    }
    expect_figures(
        {{"bytes above 0x7F", c->stats.bytes_above_7f, 2202},
         {"bytes above 0x7F of no class above", c->stats.bytes_above_7f - classified, 0}});
}

// All the drawing characters form one box of 64 consecutive lines, each
// exactly 80 cells wide, near the end; it holds 64 of the 65 full lines.
TEST(CatalogFigures, OrderFormBox) {
    REQUIRE_CATALOG(c);
    std::vector<int> box;
    for (int i = 0; i < c->lines(); ++i) {
        const auto l = c->line(i);
        if (std::any_of(l.begin(), l.end(),
                        [](std::uint8_t b) { return b >= 0xB0 && b <= 0xDF; })) {
            box.push_back(i);
        }
    }
    ASSERT_FALSE(box.empty()) << "figure: order-form box";
    const std::size_t full_box_lines = static_cast<std::size_t>(
        std::count_if(box.begin(), box.end(), [&](int i) { return scan(c->line(i)).cells == 80; }));
    expect_figures({
        {"box lines", box.size(), 64},
        {"box lines in one run", static_cast<std::size_t>(box.back() - box.front() + 1), 64},
        {"box lines of exactly 80 cells", full_box_lines, 64},
        {"box starts in the last section (after line 835)", box.front() > 835 ? 1u : 0u, 1},
        {"lines of 80 cells outside the box", c->stats.lines_of_80_cells - full_box_lines, 1},
    });
}

// The places the viewer's documented behaviour with the catalog points at.
TEST(CatalogFigures, ViewerEdgeCases) {
    REQUIRE_CATALOG(c);
    const auto text =
        std::string_view(reinterpret_cast<const char*>(c->built.text.data()), c->built.text.size());
    const auto first_07 = text.find("07");
    const LineScan first_line = scan(c->line(0));
    expect_figures({
        // The opening colour stands alone on line 0, so row 1 shows empty.
        {"line 0 is the opening colour escape ~07 alone", text.substr(0, 5) == "~07\r\n" ? 1u : 0u,
         1},
        {"cells drawn by line 0", static_cast<std::size_t>(first_line.cells), 0},
        // End: top line ceiling line_count - 24.
        {"top line after End", c->stats.line_count - 24, 970},
        // Find 07 from the top stops at line 0's escape.
        {"first \"07\" lies on line 0", first_07 < c->built.line_table[1] ? 1u : 0u, 1},
        {"cells drawn by line 112 (F1)", static_cast<std::size_t>(scan(c->line(112)).cells), 0},
        {"line 112 follows the empty line 111", c->line(111).size(), 0},
    });
}

TEST(CatalogBanner, SeventyThreeCharactersCentred) {
    const auto text = read_file(CATALOG_BANNER_PATH);
    ASSERT_TRUE(text.has_value()) << "cannot read " << CATALOG_BANNER_PATH;
    EXPECT_EQ(*text, text->substr(0, text->find('\n')) + "\n") << "figure: one line, LF ended";
    auto result = document::build_banner(*text, "banner.txt");
    ASSERT_TRUE(std::holds_alternative<document::Banner>(result))
        << std::get<document::Diagnostic>(result).format("error");
    const document::Banner& banner = std::get<document::Banner>(result);
    const auto first =
        std::find_if(banner.begin(), banner.end(), [](std::uint8_t b) { return b != 0; });
    const auto last =
        std::find_if(banner.rbegin(), banner.rend(), [](std::uint8_t b) { return b != 0; });
    const auto printable = std::count_if(banner.begin(), banner.end(),
                                         [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
    expect_figures({
        {"NUL bytes before the notice", static_cast<std::size_t>(first - banner.begin()), 3},
        {"NUL bytes after the notice", static_cast<std::size_t>(last - banner.rbegin()), 4},
        {"printable ASCII characters", static_cast<std::size_t>(printable), 73},
    });
}

}  // namespace
