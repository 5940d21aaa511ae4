/*
 * Turns Taskwarrior JSON into tasks and tasks back into that JSON, one object at a time in each
 * direction. Reading cuts an object's text out of the stream, parses it and fills an IncomingTask,
 * while recurring parents and their open occurrences are held back and merged into one task per
 * series after the last object. Writing starts from the JSON a task came with, if there is one,
 * and changes the keys the task decides, so unknown keys survive. Both directions share the
 * helpers for times, notes and rules, so a change in one must be matched in the other.
 */
#include "tracker/exchange/taskwarrior_file.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "tracker/exchange/task_fields.h"
#include "tracker/repeat/occurrences.h"
#include "tracker/repeat/recur_value.h"
#include "tracker/repeat/rule_parts.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/task_identity.h"

namespace tracker {

namespace {

using nlohmann::json;

// Taskwarrior's times: "20261217T214627Z".
std::optional<std::int64_t> time_of(const json& value) {
    // Callers pass a null value for a missing key, which ends here as no time, the same as a
    // number or an object would.
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 16) {
        return std::nullopt;
    }
    // The compact form is recut into the dashed one that from_utc_timestamp takes:
    // "20261217T214627Z" becomes "2026-12-17T21:46:27Z". Whether the digits make a real time is
    // left to that function.
    return from_utc_timestamp(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" +
                              text.substr(6, 2) + "T" + text.substr(9, 2) + ":" +
                              text.substr(11, 2) + ":" + text.substr(13, 2) + "Z");
}

std::string time_text(std::int64_t seconds) {
    return compact_utc_timestamp(seconds);
}

// The local midnight that begins a day, as Taskwarrior keeps a day.
std::int64_t local_midnight(Date day) {
    return local_noon(day) - 12 * 3600;
}

// An absent priority arrives as an empty string and, like any unknown letter, gives the default.
int priority_of_letter(const std::string& letter) {
    return letter == "H" ? 2 : letter == "M" ? 4 : letter == "L" ? 7 : default_priority;
}

// The tests run in order, so each takes what the earlier ones left: 1 and 2 give H, 3 and 4 give
// M, the default gives no letter and the larger numbers give L.
std::string letter_of_priority(int priority) {
    return priority <= 2 ? "H" : priority <= 4 ? "M" : priority == default_priority ? "" : "L";
}

// A missing key and a value that is not a string both give empty text, so a caller that must tell
// them apart has to look at the object itself.
std::string string_of(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The notes an object's annotations make: one line each, dated, but for
// those made when the task was (the lines of notes that had no date).
std::string notes_of(const json& object) {
    // The task's own entry time is the mark of an undated annotation; annotations_of writes
    // undated lines with exactly this time, so the two functions must keep agreeing on it.
    const auto made = time_of(object.value("entry", json()));
    std::string notes;
    const auto annotations = object.find("annotations");
    if (annotations == object.end() || !annotations->is_array()) {
        return notes;
    }
    for (const auto& annotation : *annotations) {
        // value() throws on anything but an object, so other elements are passed over first.
        if (!annotation.is_object()) {
            continue;
        }
        const auto entry = time_of(annotation.value("entry", json()));
        if (!notes.empty()) {
            notes += '\n';
        }
        // An annotation without a readable time gets no date either. A description holding several
        // lines is added as it stands, which is how the undated lines come back from their single
        // annotation.
        if (entry && entry != made) {
            notes += to_iso(local_day_of(*entry)) + " ";
        }
        notes += string_of(annotation, "description");
    }
    return notes;
}

// A recurring task's rule: the whole rule Taskwright wrote in "twrrule",
// else recur and until; nothing when recur is no rule of days.
std::optional<RepeatRule> rule_of_object(const json& object) {
    std::optional<RepeatRule> rule;
    // The whole rule is looked at first because recur may say less than it; recur and until count
    // only when "twrrule" is absent or not accepted.
    if (const auto whole = canonical_rrule(string_of(object, "twrrule")); whole) {
        rule = RepeatRule{*whole, false};
    } else {
        rule = rule_of_recur(string_of(object, "recur"));
        const auto until = time_of(object.value("until", json()));
        if (rule && until) {
            const Date day = local_day_of(*until);
            // Eight digits and the closing zero: 17 December 2026 gives "20261217".
            char text[9];
            std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
            // If the rule is not accepted with its end added, it is kept without one rather than
            // lost.
            rule = RepeatRule{canonical_rrule(rule->rrule + ";UNTIL=" + text).value_or(rule->rrule),
                              false};
        }
    }
    if (rule) {
        // Set last because both branches above build the rule with after_done false.
        rule->after_done = string_of(object, "twrepeatfrom") == "completion";
    }
    return rule;
}

// The rule, when the task has a due date to count from.
std::optional<RepeatRule> take_rule(std::optional<RepeatRule> rule, IncomingTask& incoming) {
    // The due date is an optional inside an optional, and value_or folds "not set" and "set to no
    // date" into one test. read_object must have filled it before this is called.
    if (!incoming.due.value_or(std::nullopt)) {
        rule.reset();
    }
    // Both fields are written even when there is no rule, so nothing older stays in them. The rule
    // handed back is the one really kept, which lets series_item report a loss.
    incoming.repeat = rule ? rule->rrule : "";
    incoming.repeat_after_done = rule && rule->after_done;
    return rule;
}

// The rule's occurrence of this place (0 the first, on `start`); nothing
// past its end.
std::optional<Date> occurrence_at(const RepeatRule& rule, Date start, std::size_t place) {
    std::optional<Date> day = start;
    // Each step counts on from the day before it, with start passed along unchanged. Place 2
    // therefore asks for the next occurrence twice, and an ended rule stops the loop with no day.
    for (std::size_t at = 0; at < place && day; ++at) {
        day = next_occurrence(rule, start, *day);
    }
    return day;
}

// Fills the incoming task from one object and gives the reason to leave it out, or nothing. The
// repeat rule and the series are not touched here; the callers add them afterwards.
std::optional<std::string> read_object(const json& object, IncomingTask& incoming) {
    // "twuid" goes first because the writer puts an identity that is no UUID there, beside a UUID
    // it had to make up.
    incoming.uid =
        object.contains("twuid") ? string_of(object, "twuid") : string_of(object, "uuid");
    if (object.contains("description")) {
        incoming.text = from_file_text(string_of(object, "description"));
    }
    const std::string letter = string_of(object, "priority");
    incoming.priority = priority_of_letter(letter);
    if (const auto exact = object.find("twpriority"); exact != object.end()) {
        int number = 0;
        // The number may be stored as a string or as a bare JSON number; dump() gives the digits
        // of the latter.
        const std::string text = exact->is_string() ? exact->get<std::string>() : exact->dump();
        // The exact number holds only while it still matches the letter. With "twpriority" 3 and
        // letter M the result is 3; if the letter has since become H, 3 no longer fits it and the
        // letter's 2 stands.
        if (std::sscanf(text.c_str(), "%d", &number) == 1 && number >= highest_priority &&
            number <= lowest_priority && letter_of_priority(number) == letter) {
            incoming.priority = number;
        }
    }
    incoming.category = from_file_text(string_of(object, "project"));
    if (object.contains("due")) {
        const auto due = time_of(object["due"]);
        if (!due || !is_valid(local_day_of(*due))) {
            return "due '" + object["due"].dump() + "' is not a time from 1980 to 2079";
        }
        incoming.due = local_day_of(*due);
    } else {
        // This sets the outer optional and leaves the inner one empty: the file says there is no
        // due date.
        incoming.due = std::optional<Date>();
    }
    if (string_of(object, "status") == "completed") {
        // A completed task needs a day to be done on, so the time of its last change stands in
        // when "end" is missing or unreadable.
        auto end = time_of(object.value("end", json()));
        if (!end) {
            end = time_of(object.value("modified", json()));
        }
        if (!end || !is_valid(local_day_of(*end))) {
            return "a completed task without the time it ended";
        }
        incoming.done = local_day_of(*end);
    } else {
        incoming.done = std::optional<Date>();
    }
    incoming.notes = from_file_text(notes_of(object));
    incoming.created = time_of(object.value("entry", json()));
    incoming.changed = time_of(object.value("modified", json()));
    return refusal_of(incoming);
}

// Scans the objects of a list or of one-a-line text, one at a time.
class TaskwarriorReader final : public TaskReader {
public:
    explicit TaskwarriorReader(std::istream& in) : in_(in) {}

    // Gives one item per call. Recurring parents give none when they are met: the loop goes on to
    // the next object, and their tasks follow once the text has run out.
    std::optional<FileItem> next() override {
        while (auto text = next_object()) {
            // Refused as every other reader refuses it, before the parser
            // calls it a syntax error.
            if (!is_utf8(*text)) {
                throw BrokenFile{{object_line_, "bytes that are not UTF-8"}};
            }
            json object;
            try {
                object = json::parse(*text);
            } catch (const json::exception& error) {
                // The line given is the one the object begins on, not the one where the parser
                // stopped.
                throw BrokenFile{{object_line_, std::string("not JSON: ") + error.what()}};
            }
            if (!object.is_object()) {
                throw BrokenFile{{object_line_, "an element that is not a task object"}};
            }
            FileItem item;
            item.task.line = item.note.line = object_line_;
            const std::string status = string_of(object, "status");
            if (status == "deleted") {
                item.kind = FileItem::Kind::left_out;
                item.note.reason = "deleted in Taskwarrior";
                return item;
            }
            const std::string parent = string_of(object, "parent");
            if (status == "recurring") {
                HeldSeries& series = held(string_of(object, "uuid"));
                // The object is moved away here, so status and parent were copied out of it
                // beforehand and nothing may read it after this.
                series.parent = std::move(object);
                // Replaces the line of an occurrence that named the series earlier, so messages
                // point at the parent.
                series.line = object_line_;
                continue;
            }
            if (!parent.empty() && status != "completed") {
                // An occurrence still to do is the repeating task itself.
                HeldSeries& series = held(parent);
                const auto due = time_of(object.value("due", json()));
                // Occurrences may come in any order, so the earliest due time seen so far is kept;
                // of two with the same time the first stays. One without a readable due time is
                // still kept aside but never becomes the candidate.
                if (due && (!series.first_pending || *due < series.first_pending_due)) {
                    series.first_pending = object;
                    series.first_pending_due = *due;
                }
                item.kind = FileItem::Kind::kept_aside;
                item.note.reason = "an occurrence of a recurring task, taken into it";
                return item;
            }
            if (auto problem = read_object(object, item.task.incoming)) {
                item.kind = FileItem::Kind::skipped;
                item.note.reason = std::move(*problem);
                return item;
            }
            // A finished occurrence: a done task of its own, of its series.
            item.task.incoming.series_uid = parent;
            if (parent.empty() && object.contains("recur")) {
                // A series finished whole keeps its rule.
                take_rule(rule_of_object(object), item.task.incoming);
            }
            item.task.incoming.original_format = std::string(taskwarrior_original);
            // The whole object is stored, including keys not read here, and the writer later
            // starts from it.
            item.task.incoming.original = object.dump();
            return item;
        }
        // The recurring tasks last, when all their occurrences have been seen.
        if (next_series_ < series_.size()) {
            return series_item(series_[next_series_++]);
        }
        return std::nullopt;
    }

private:
    // A recurring task held until the end of the file: its parent and its
    // earliest occurrence still to do, either of which may be missing.
    struct HeldSeries {
        std::string uid;
        std::optional<json> parent;
        std::optional<json> first_pending;
        // Has a meaning only while first_pending is set.
        std::int64_t first_pending_due = 0;
        std::size_t line = 0;
    };

    // Finds the series of this uuid or begins one, so parent and occurrences may come in either
    // order. The reference lasts only until the next series is added, since the vector may then
    // move its elements.
    HeldSeries& held(const std::string& uid) {
        // The size before the push is the index the new element will have. Indexes are kept rather
        // than pointers because they stay right when the vector grows.
        const auto [found, added] = series_at_.try_emplace(uid, series_.size());
        if (added) {
            series_.push_back({uid, std::nullopt, std::nullopt, 0, object_line_});
        }
        return series_[found->second];
    }

    // The repeating task a series makes: the parent's fields, its rule, due
    // on its earliest occurrence still to do (else the one after those its
    // mask counts).
    static FileItem series_item(const HeldSeries& series) {
        FileItem item;
        item.task.line = item.note.line = series.line;
        // The parent supplies the fields when it was seen; otherwise the earliest open occurrence
        // does.
        const json& base = series.parent ? *series.parent : *series.first_pending;
        IncomingTask& incoming = item.task.incoming;
        if (auto problem = read_object(base, incoming)) {
            item.kind = FileItem::Kind::skipped;
            item.note.reason = std::move(*problem);
            return item;
        }
        // Its occurrences name the parent by its uuid; the task goes by the
        // identity the parent came with.
        if (!series.parent) {
            // Must come after read_object, which has just put the occurrence's own identity here.
            incoming.uid = series.uid;
        }
        // The rule counts from the start, so it is taken while due still holds the base object's
        // date; the lines below then move due forward.
        const auto rule = take_rule(rule_of_object(base), incoming);
        if (!rule) {
            item.task.changes.push_back("recur '" + string_of(base, "recur") +
                                        "' is no rule of days, or has no due date to count"
                                        " from: the task does not repeat");
        }
        if (series.first_pending) {
            incoming.due = local_day_of(series.first_pending_due);
        } else if (rule && incoming.due && *incoming.due) {
            const std::string mask = string_of(base, "mask");
            // The first '-' or 'W' in the mask marks an occurrence still open, and its position is
            // the place wanted: "++-" gives 2, the third occurrence. With none, as in "+X+", the
            // length 3 gives the one after all those made; an empty mask gives the start itself.
            const std::size_t to_do = std::min(mask.find_first_of("-W"), mask.size());
            const auto due = occurrence_at(*rule, **incoming.due, to_do);
            if (due) {
                incoming.due = due;
            } else if (!incoming.done.value_or(std::nullopt)) {
                // Every occurrence is behind it: the series is finished.
                incoming.done = local_day_of(
                    time_of(base.value("modified", json())).value_or(std::time(nullptr)));
            }
        }
        // Only a parent's JSON is kept as the original. That of an occurrence would bring its own
        // uuid and parent key into what the writer puts out for the series.
        if (series.parent) {
            incoming.original_format = std::string(taskwarrior_original);
            incoming.original = series.parent->dump();
        }
        return item;
    }

    // Reading through here keeps the line count right, so text that can hold a line feed must not
    // be read from the stream directly.
    int get() {
        const int c = in_.get();
        if (c == '\n') {
            ++line_;
        }
        return c;
    }

    int skip_space() {
        int c = get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            c = get();
        }
        return c;
    }

    // The text of the next object, or nothing at the end.
    std::optional<std::string> next_object() {
        int c = skip_space();
        if (!started_) {
            started_ = true;
            // The two bytes after 0xEF are dropped as the rest of the mark. get() gives byte
            // values from 0 to 255, so the comparison holds even where char is signed.
            if (line_ == 1 && c == 0xEF) {  // a byte-order mark
                in_.get();
                in_.get();
                c = skip_space();
            }
            if (c == '[') {
                in_list_ = true;
                c = skip_space();
                // An empty list has to be seen here, because the branch below that looks for ']'
                // runs only from the second call on.
                if (c == ']') {
                    finished_ = true;
                }
            } else if (c == std::char_traits<char>::eof()) {
                throw BrokenFile{{1, "no JSON in the file"}};
            }
        } else if (in_list_ && !finished_) {
            if (c == ']') {
                finished_ = true;
            } else if (c != ',') {
                throw BrokenFile{{line_, "a list whose elements are not parted by commas"}};
            } else {
                // A ']' straight after a comma is not taken as the end of the list; it fails the
                // test for '{' below.
                c = skip_space();
            }
        }
        // The first time, this makes sure only white space follows the list. Later calls find the
        // end of the file again and give the same answer.
        if (finished_) {
            if (skip_space() != std::char_traits<char>::eof()) {
                throw BrokenFile{{line_, "text after the end of the list"}};
            }
            return std::nullopt;
        }
        if (c == std::char_traits<char>::eof()) {
            if (in_list_) {
                throw BrokenFile{{line_, "the list is never closed"}};
            }
            return std::nullopt;
        }
        if (c != '{') {
            throw BrokenFile{{line_, "an element that is not a task object"}};
        }
        object_line_ = line_;
        std::string text(1, '{');
        // Braces and square brackets share one count. A mismatched pair such as {"a":[} ] is not
        // noticed here but by the parser.
        int depth = 1;
        bool quoted = false;
        while (depth > 0) {
            c = get();
            if (c == std::char_traits<char>::eof()) {
                throw BrokenFile{{object_line_, "an object that is never closed"}};
            }
            text += static_cast<char>(c);
            if (quoted) {
                // The byte after a backslash is copied unseen, so an escaped quote does not end
                // the string. Brackets inside strings are not counted either: {"a":"}"} ends at
                // its second closing brace.
                if (c == '\\') {
                    const int escaped = get();
                    if (escaped == std::char_traits<char>::eof()) {
                        throw BrokenFile{{object_line_, "an object that is never closed"}};
                    }
                    text += static_cast<char>(escaped);
                } else if (c == '"') {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        }
        return text;
    }

    // The stream belongs to the caller and must outlive the reader.
    std::istream& in_;
    std::size_t line_ = 1;
    std::size_t object_line_ = 1;
    bool started_ = false;
    bool in_list_ = false;
    bool finished_ = false;
    // The series in the order first named; series_at_ maps a uuid to its index here, and
    // next_series_ is the next one to give out.
    std::vector<HeldSeries> series_;
    std::unordered_map<std::string, std::size_t> series_at_;
    std::size_t next_series_ = 0;
};

// The annotations the notes make, reusing the original's where a line is
// unchanged so that their times stay exact. Taskwarrior keeps one annotation
// a second, so no two share a time; the lines without a date go as one
// annotation made when the task was.
json annotations_of(std::string_view notes, const json& original, std::int64_t made) {
    json annotations = json::array();
    // The task's own time is taken from the start: a dated line given that second would be read
    // back by notes_of without its date.
    std::set<std::int64_t> used{made};
    std::string undated;
    std::string_view rest = notes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // A dated line is ten characters of date, a space and at least one more character.
        // "2026-12-17 Call" splits into the date and "Call"; a date with nothing after it counts
        // as undated.
        const auto day = line.size() > 11 && line[10] == ' '
                             ? from_iso(std::string_view(line).substr(0, 10))
                             : std::nullopt;
        if (!day) {
            undated += (undated.empty() ? "" : "\n") + line;
            continue;
        }
        const std::string description = line.substr(11);
        // Noon keeps a new entry well inside its local day, so notes_of reads the same date back.
        std::int64_t entry = local_noon(*day);
        const auto kept = original.find("annotations");
        if (kept != original.end() && kept->is_array()) {
            for (const auto& annotation : *kept) {
                const auto time = time_of(annotation.value("entry", json()));
                // An old time is reused only if text and day both match and no earlier line has
                // taken it, so two equal lines do not claim the same annotation.
                if (annotation.is_object() && string_of(annotation, "description") == description &&
                    time && local_day_of(*time) == *day && !used.contains(*time)) {
                    entry = *time;
                }
            }
        }
        // Two new lines of one day get 12:00:00 and 12:00:01 local time.
        while (used.contains(entry)) {
            ++entry;
        }
        used.insert(entry);
        annotations.push_back({{"entry", time_text(entry)}, {"description", description}});
    }
    if (!undated.empty()) {
        // Undated lines go in front, so after a round trip they stand before the dated ones.
        annotations.insert(annotations.begin(),
                           json{{"entry", time_text(made)}, {"description", undated}});
    }
    return annotations;
}

// A day written back: the original time when it falls on the same local day.
void set_day(json& object, const char* key, const std::optional<Date>& day, std::int64_t at) {
    if (!day) {
        object.erase(key);
        return;
    }
    // A due time of 08:30 thus survives when the day was not changed; at is used only for a new or
    // moved day.
    if (const auto old = time_of(object.value(key, json())); old && local_day_of(*old) == *day) {
        return;
    }
    object[key] = time_text(at);
}

// The due date, and a repeating task as Taskwarrior's recurring parent:
// recur (and until, with the whole rule in "twrrule" when recur says less),
// due on the series' start. The start and mask it came with stay while its
// due date is one of the occurrences Taskwarrior made, so that none is made
// twice; else the series starts afresh on the due date. A finished
// occurrence names its series as its parent.
void write_due_and_repeat(json& object, const OutgoingTask& outgoing) {
    const Task& task = outgoing.task;
    // An object that names a parent is an occurrence; it keeps its own recur keys and parent when
    // written back.
    const bool child = object.contains("parent");
    if (!task.repeats()) {
        if (!child && object.contains("recur")) {
            for (const char* key : {"recur", "mask", "rtype", "until", "twrrule", "twrepeatfrom"}) {
                object.erase(key);
            }
        }
        if (task.done && !child && !outgoing.series_uid.empty()) {
            // The parent must be the same UUID the writer gives the series itself, so it is worked
            // out from the series' identity in the same way. An identity of neither kind gives no
            // parent.
            const auto made = made_identity_in(outgoing.series_uid);
            if (is_uuid(outgoing.series_uid)) {
                object["parent"] = std::string(outgoing.series_uid);
            } else if (made) {
                object["parent"] = made_uuid(made->id, made->created);
            }
        }
        set_day(object, "due", task.due, task.due ? local_midnight(*task.due) : 0);
        return;
    }
    const RepeatRule rule{task.repeat, task.repeat_after_done};
    const auto recur = recur_value(rule);
    const auto parts = rule_parts(task.repeat);
    // Without a recur value or a due date to count from, nothing of the rule is written.
    if (!recur || !task.due) {
        set_day(object, "due", task.due, task.due ? local_midnight(*task.due) : 0);
        return;
    }
    bool made_there = false;
    const auto start = time_of(object.value("due", json()));
    const std::string mask = string_of(object, "mask");
    // The test uses the rule, start and mask the object came with, not the task's present rule. It
    // covers every place in the mask and the one after: with "++" the places 0, 1 and 2, the last
    // being what series_item picks when none is open.
    if (const auto kept = rule_of_object(object); kept && start && !mask.empty()) {
        for (std::size_t place = 0; place <= mask.size() && !made_there; ++place) {
            made_there = occurrence_at(*kept, local_day_of(*start), place) == task.due;
        }
    }
    if (!made_there) {
        set_day(object, "due", task.due, local_midnight(*task.due));
        // A mask counts from the start, so it cannot stay once the start has moved.
        object.erase("mask");
    }
    // Replaces the "pending" that write has just set, so this function must run after the status
    // is written. A finished series stays "completed".
    if (!task.done) {
        object["status"] = "recurring";
    }
    object["recur"] = recur->value;
    if (!object.contains("rtype")) {
        object["rtype"] = "periodic";
    }
    const auto until = parts ? parts->until : std::nullopt;
    set_day(object, "until", until, until ? local_midnight(*until) : 0);
    if (recur->whole) {
        // rule_of_object prefers "twrrule", so an old one left behind would hide the new recur and
        // until.
        object.erase("twrrule");
    } else {
        object["twrrule"] = task.repeat;
    }
    if (task.repeat_after_done) {
        object["twrepeatfrom"] = "completion";
    } else {
        object.erase("twrepeatfrom");
    }
}

// A JSON string as the JSON library writes it (UTF-8 as it stands).
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char byte : text) {
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(byte) < 0x20) {
                    out += "\\u00";
                    out += hex[static_cast<unsigned char>(byte) >> 4];
                    out += hex[static_cast<unsigned char>(byte) & 0xF];
                } else {
                    out += byte;
                }
        }
    }
    out += '"';
}

// The object of a task that came in no other program's and has no notes,
// written directly with its keys in the order the JSON library sorts them.
void append_plain_task(std::string& out, const OutgoingTask& outgoing, const std::string& uuid,
                       bool foreign_uid) {
    const Task& task = outgoing.task;
    const auto key = [&out](const char* name, std::string_view value) {
        // The comma depends on the last byte written, so the opening brace must already be there.
        // Names go out unescaped and must be plain literals.
        out += out.back() == '{' ? "\"" : ",\"";
        out += name;
        out += "\":";
        append_json_string(out, value);
    };
    out += '{';
    key("description", task.text);
    if (task.due) {
        key("due", time_text(local_midnight(*task.due)));
    }
    if (task.done) {
        key("end", time_text(local_noon(*task.done)));
    }
    // A time of 0 stands for one that is not known and is left out, as in the longer way through
    // write.
    if (task.created != 0) {
        key("entry", time_text(task.created));
    }
    if (task.changed != 0) {
        key("modified", time_text(task.changed));
    }
    if (const std::string letter = letter_of_priority(task.priority); !letter.empty()) {
        key("priority", letter);
    }
    if (!task.category.empty()) {
        key("project", task.category);
    }
    key("status", task.done ? "completed" : "pending");
    key("twpriority", std::to_string(task.priority));
    if (foreign_uid) {
        key("twuid", outgoing.uid);
    }
    key("uuid", uuid);
    out += '}';
}

class TaskwarriorWriter final : public TaskWriter {
public:
    // The opening bracket is written at once and the closing one by finish, so finish must be
    // called once after the last task. With no tasks the output is still a valid empty list.
    explicit TaskwarriorWriter(std::ostream& out) : out_(out) { out_ << "["; }

    void write(const OutgoingTask& outgoing) override {
        const Task& task = outgoing.task;
        // A repeating task and a finished occurrence take the JSON library's
        // way, which writes their rule and parent.
        if (outgoing.original.empty() && outgoing.notes.empty() && !task.repeats() &&
            outgoing.series_uid.empty()) {
            const auto made = made_identity_in(outgoing.uid);
            const bool uuid = is_uuid(outgoing.uid);
            text_.assign(first_ ? "\n" : ",\n");
            // The UUID is the task's own if it has one, else made from the id and creation time
            // its identity holds, else from this task's id and creation time. The last argument is
            // true in the third case, which adds "twuid".
            append_plain_task(text_, outgoing,
                              uuid   ? std::string(outgoing.uid)
                              : made ? made_uuid(made->id, made->created)
                                     : made_uuid(task.id, task.created),
                              !uuid && !made);
            out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
            first_ = false;
            return;
        }
        json object = json::object();
        if (!outgoing.original.empty()) {
            // With exceptions turned off, text that does not parse gives a value that is not an
            // object, and the task is then written from an empty one.
            object = json::parse(outgoing.original, nullptr, false);
            if (!object.is_object()) {
                object = json::object();
            }
        }
        // Taskwarrior works out both of these itself, so the stored values would be out of date.
        object.erase("id");
        object.erase("urgency");
        if (!object.contains("uuid")) {
            const auto made = made_identity_in(outgoing.uid);
            object["uuid"] = is_uuid(outgoing.uid) ? std::string(outgoing.uid)
                             : made                ? made_uuid(made->id, made->created)
                                                   : made_uuid(task.id, task.created);
            // An identity from another program that is no UUID goes along.
            if (!is_uuid(outgoing.uid) && !made) {
                object["twuid"] = std::string(outgoing.uid);
            }
        }
        object["description"] = task.text;
        const std::string status = string_of(object, "status");
        if (task.done) {
            object["status"] = "completed";
        } else if (status != "waiting") {
            object["status"] = "pending";
        }
        const std::string letter = letter_of_priority(task.priority);
        if (letter.empty()) {
            object.erase("priority");
        } else {
            object["priority"] = letter;
        }
        object["twpriority"] = std::to_string(task.priority);
        // The old project is put through the same changes as on reading before it is compared. A
        // name that was altered to fit is therefore written back as it first stood, unless the
        // category has been changed since.
        if (valid_category(from_file_text(string_of(object, "project"))) != task.category) {
            if (task.category.empty()) {
                object.erase("project");
            } else {
                object["project"] = task.category;
            }
        }
        write_due_and_repeat(object, outgoing);
        set_day(object, "end", task.done, task.done ? local_noon(*task.done) : 0);
        // Must come before the notes are compared: notes_of and annotations_of tell undated lines
        // by this time.
        if (!object.contains("entry") && task.created != 0) {
            object["entry"] = time_text(task.created);
        }
        if (task.changed != 0) {
            object["modified"] = time_text(task.changed);
        }
        // The annotations are rebuilt only if the notes they make differ from the task's, so
        // untouched ones keep any extra keys and their order.
        if (from_file_text(notes_of(object)) != outgoing.notes) {
            const auto made = time_of(object.value("entry", json()));
            json annotations = annotations_of(outgoing.notes, object, made.value_or(task.created));
            if (annotations.empty()) {
                object.erase("annotations");
            } else {
                object["annotations"] = std::move(annotations);
            }
        }
        out_ << (first_ ? "\n" : ",\n") << object.dump();
        first_ = false;
    }

    void finish() override { out_ << "\n]\n"; }

private:
    std::ostream& out_;
    bool first_ = true;
    std::string text_;  // the task being written
};

}  // namespace

// The reader holds a reference to the stream, which must stay alive and not be read by others
// meanwhile.
std::unique_ptr<TaskReader> taskwarrior_reader(std::istream& in) {
    return std::make_unique<TaskwarriorReader>(in);
}

// Making the writer already puts the opening bracket into the stream, which must outlive it.
std::unique_ptr<TaskWriter> taskwarrior_writer(std::ostream& out) {
    return std::make_unique<TaskwarriorWriter>(out);
}

}  // namespace tracker
