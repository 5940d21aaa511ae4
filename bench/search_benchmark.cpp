// Find, Continue and the section jumps on the shipped catalog, through the
// in-memory screen: how long a whole line walk takes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "tests/support/key_lists.h"
#include "tests/support/viewer_harness.h"
#include "viewer/document/document_builder.h"
#include "viewer/search.h"

namespace {

using test_support::ViewerHarness;

// Neither in the catalog nor made of its markup.
constexpr const char* absent_string = "QXZ JQV";

document::BuiltDocument load_catalog() {
    std::ifstream file(VIEWER_CATALOG, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    auto built = document::build_document(text.str(), document::Encoding::utf8, VIEWER_CATALOG);
    if (const auto* failure = std::get_if<document::Diagnostic>(&built)) {
        std::fprintf(stderr, "%s\n", failure->format("error").c_str());
        std::exit(EXIT_FAILURE);
    }
    return std::get<document::BuiltDocument>(std::move(built));
}

// Types the absent string at the Find prompt once; afterwards Enter alone
// searches it again, as the field keeps it.
void prime_absent_search(ViewerHarness& harness, benchmark::State& state) {
    harness.viewer.console.set_cursor(24, 79);
    for (const console::Key key : test_support::typed_text(absent_string)) {
        harness.backend.add(key);
    }
    harness.backend.add(test_support::key_enter);
    viewer::find_command(harness.viewer);
    if (harness.viewer.state.top_line != 0 || harness.viewer.state.search_length == 0) {
        state.SkipWithError("the string is in the catalog, or Find did not search");
    }
}

// The whole walk behind the prompt: the prompt and the field are drawn, Enter
// is read, and every line is scanned without a hit.
void find_absent_string(benchmark::State& state) {
    ViewerHarness harness(load_catalog());
    prime_absent_search(harness, state);
    for (auto _ : state) {
        harness.backend.add(test_support::key_enter);
        harness.viewer.console.set_cursor(24, 79);
        benchmark::DoNotOptimize(viewer::find_command(harness.viewer));
    }
    state.counters["lines"] = harness.viewer.image.line_count - 1;
}
BENCHMARK(find_absent_string)->Unit(benchmark::kMicrosecond);

// The same walk with no prompt: Continue draws nothing.
void continue_absent_string(benchmark::State& state) {
    ViewerHarness harness(load_catalog());
    prime_absent_search(harness, state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer::continue_command(harness.viewer));
    }
}
BENCHMARK(continue_absent_string)->Unit(benchmark::kMicrosecond);

// F1 to F10 in turn, each from where the one before left the view: the
// section jumps alone, without the redraws that follow them.
void section_jumps_in_turn(benchmark::State& state) {
    ViewerHarness harness(load_catalog());
    for (auto _ : state) {
        for (const char section : std::string("1234567890")) {
            viewer::section_jump(harness.viewer, static_cast<std::uint8_t>(section));
        }
        benchmark::DoNotOptimize(harness.viewer.state.top_line);
    }
}
BENCHMARK(section_jumps_in_turn)->Unit(benchmark::kMicrosecond);

// F1 to F10 in turn through the main loop, each followed by its full redraw.
void section_keys_in_turn_with_redraws(benchmark::State& state) {
    ViewerHarness harness(load_catalog());
    const std::vector<console::Key> keys = test_support::keys(
        test_support::function_key(1), test_support::function_key(2), test_support::function_key(3),
        test_support::function_key(4), test_support::function_key(5), test_support::function_key(6),
        test_support::function_key(7), test_support::function_key(8), test_support::function_key(9),
        test_support::function_key(10));
    for (auto _ : state) {
        harness.run_from(viewer::ReEntry::full_redraw, keys);
    }
}
BENCHMARK(section_keys_in_turn_with_redraws)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
