// The notes editor on a full 64K note: a key in the middle of a paragraph
// (inserted, then deleted, each followed by the paragraph's reflow), a
// search through the whole note, and a replace-all; CPU time per operation.

#include <benchmark/benchmark.h>

#include <string>

#include "tracker/notes/notes_editor.h"
#include "tracker/store/task.h"

namespace {

// Paragraphs of about 700 bytes, ten lines each at 70 columns, up to the limit.
std::string full_note() {
    const std::string sentence = "The roofer called back about the estimate and the gutters. ";
    std::string paragraph;
    while (paragraph.size() < 700) {
        paragraph += sentence;
    }
    paragraph.back() = '\n';
    std::string note;
    while ((note + paragraph).size() <= tracker::max_notes_characters) {
        note += paragraph;
    }
    while (note.size() < tracker::max_notes_characters - 1) {
        note += 'x';
    }
    return note;
}

tracker::NotesEditor middle_of_full_note() {
    const std::string note = full_note();
    tracker::NotesEditor editor(note, {}, 70);
    // The middle of a paragraph in the middle of the note.
    const std::size_t start = note.rfind('\n', note.size() / 2) + 1;
    editor.move_to(start + 350);
    return editor;
}

void KeyMidParagraph(benchmark::State& state) {
    tracker::NotesEditor editor = middle_of_full_note();
    for (auto _ : state) {
        editor.type('x');
        editor.delete_backward();
        benchmark::DoNotOptimize(editor.text().line_count());
    }
    state.counters["note_bytes"] = static_cast<double>(editor.text().size());
    state.counters["lines"] = static_cast<double>(editor.text().line_count());
    state.SetLabel("one insert and one delete, each with its reflow");
}
BENCHMARK(KeyMidParagraph);

void FindThroughTheWholeNote(benchmark::State& state) {
    tracker::NotesEditor editor = middle_of_full_note();
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.find("no such phrase", false));
    }
}
BENCHMARK(FindThroughTheWholeNote);

void ReplaceAllWithoutCapitals(benchmark::State& state) {
    tracker::NotesEditor editor = middle_of_full_note();
    std::size_t replaced = 0;
    bool forth = true;
    for (auto _ : state) {
        editor.replace_all(forth ? "ROOFER" : "tiler!", forth ? "tiler!" : "roofer", false, 0,
                           replaced);
        forth = !forth;
    }
    state.counters["replaced"] = static_cast<double>(replaced);
}
BENCHMARK(ReplaceAllWithoutCapitals);

}  // namespace

BENCHMARK_MAIN();
