#include "exchange/todo_txt_file.h"

#include <optional>

#include "exchange/task_fields.h"
#include "repeat/rec_tag.h"
#include "repeat/series.h"

namespace tracker {

namespace {

std::string escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : text) {
        if (byte == ' ' || byte == '%' || byte == '\n' || byte == '\r' || byte == '\t') {
            out += '%';
            out += hex[static_cast<unsigned char>(byte) >> 4];
            out += hex[static_cast<unsigned char>(byte) & 0xF];
        } else {
            out += byte;
        }
    }
    return out;
}

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

// A "%" not followed by two hex digits is taken as it stands.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && hex_value(text[at + 1]) >= 0 &&
            hex_value(text[at + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[at + 1]) * 16 + hex_value(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

char priority_letter(int priority) {
    return static_cast<char>('A' + priority - 1);
}

std::optional<int> priority_of_letter(char letter) {
    if (letter < 'A' || letter > 'Z') {
        return std::nullopt;
    }
    return std::min(letter - 'A' + 1, lowest_priority);
}

bool starts_with_date(std::string_view text) {
    if (text.size() < 11 || text[10] != ' ') {
        return false;
    }
    for (std::size_t at = 0; at < 10; ++at) {
        const bool digit = text[at] >= '0' && text[at] <= '9';
        if ((at == 4 || at == 7) ? text[at] != '-' : !digit) {
            return false;
        }
    }
    return true;
}

// The tags read from the end of a line.
struct Tags {
    std::optional<std::string> category;
    std::optional<std::string> due;
    std::optional<std::string> priority;
    std::optional<std::string> uid;
    std::optional<std::string> note;
    std::optional<std::string> rec;    // todo.txt's repeat: "+1w", "3m"
    std::optional<std::string> rrule;  // the whole rule, when rec: says less
};

// Takes one tag off the end of `rest` when its last word is one not yet
// seen; false when it is none (or one seen already), which ends the tags.
// A tag may be empty ("+", "due:"): it holds its place, so that a text whose
// last word looks like a tag is not read as one.
bool take_tag(std::string_view& rest, Tags& tags) {
    const std::size_t space = rest.rfind(' ');
    if (space == std::string_view::npos || space == 0) {
        return false;
    }
    const std::string_view word = rest.substr(space + 1);
    std::optional<std::string>* slot = nullptr;
    std::string_view value;
    if (!word.empty() && word.front() == '+') {
        slot = &tags.category;
        value = word.substr(1);
    } else {
        const std::size_t colon = word.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const std::string_view key = word.substr(0, colon);
        value = word.substr(colon + 1);
        if (key == "due") {
            slot = &tags.due;
        } else if (key == "pri") {
            slot = &tags.priority;
        } else if (key == "uid") {
            slot = &tags.uid;
        } else if (key == "note") {
            slot = &tags.note;
        } else if (key == "rec") {
            slot = &tags.rec;
        } else if (key == "rrule") {
            slot = &tags.rrule;
        }
    }
    if (slot == nullptr || slot->has_value()) {
        return false;
    }
    *slot = unescaped(value);
    rest = rest.substr(0, space);
    return true;
}

// True when the text's last word would be read as a tag.
bool ends_like_a_tag(std::string_view text) {
    Tags tags;
    return take_tag(text, tags);
}

// The rule of rec: ("+" counts from the due date, else from the day it is
// done), or the whole rule of rrule: with rec: saying where it counts from.
std::optional<std::string> read_repeat_tags(const Tags& tags, Task& task) {
    const bool has_rec = tags.rec && !tags.rec->empty();
    const bool has_rrule = tags.rrule && !tags.rrule->empty();
    if (!has_rec && !has_rrule) {
        return std::nullopt;
    }
    std::optional<RepeatRule> rule;
    if (has_rec) {
        rule = rule_of_rec(*tags.rec);
        if (!rule) {
            return "repeat 'rec:" + *tags.rec + "' is not a count and d, w, m, y or 1b";
        }
    }
    if (has_rrule) {
        const auto canonical = canonical_rrule(*tags.rrule);
        if (!canonical) {
            return "'rrule:" + *tags.rrule + "' is not a rule of days";
        }
        rule = RepeatRule{*canonical, rule && rule->after_done};
    }
    if (!task.due) {
        return "a repeating task without a due date to count from";
    }
    task.repeat = rule->rrule;
    task.repeat_after_done = rule->after_done;
    return std::nullopt;
}

std::optional<std::string> read_line(std::string_view line, IncomingTask& incoming) {
    Task& task = incoming.task;
    std::optional<int> priority;
    bool done = false;
    std::optional<std::string> problem;
    if (line.starts_with("x ")) {
        done = true;
        line.remove_prefix(2);
        if (starts_with_date(line)) {
            problem = read_iso_date(line.substr(0, 10), "completion date", task.done);
            line.remove_prefix(11);
        }
    } else if (line.size() > 4 && line[0] == '(' && line[2] == ')' && line[3] == ' ' &&
               priority_of_letter(line[1])) {
        priority = priority_of_letter(line[1]);
        line.remove_prefix(4);
    }
    if (starts_with_date(line)) {
        line.remove_prefix(11);  // the creation date: the task file keeps its own
    }
    Tags tags;
    while (take_tag(line, tags)) {
    }
    if (problem) {
        return problem;
    }
    if (done && !task.done) {
        return "a finished task without its completion date";
    }
    if (tags.due && !tags.due->empty()) {
        if (auto refused = read_iso_date(*tags.due, "due date", task.due)) {
            return refused;
        }
    }
    if (tags.priority && !tags.priority->empty()) {
        priority =
            tags.priority->size() == 1 ? priority_of_letter(tags.priority->front()) : std::nullopt;
        if (!priority) {
            return "priority 'pri:" + *tags.priority + "' is not a letter from A to Z";
        }
    }
    for (const auto* tag : {&tags.category, &tags.uid, &tags.note}) {
        if (tag->has_value() && !is_utf8(**tag)) {
            return "a tag whose %XX escapes are not UTF-8";
        }
    }
    if (auto refused = read_repeat_tags(tags, task)) {
        return refused;
    }
    task.priority = priority.value_or(default_priority);
    task.text = from_file_text(line);
    task.category = from_file_text(tags.category.value_or(""));
    incoming.uid = tags.uid.value_or("");
    incoming.notes = notes_from_file(tags.note.value_or(""));
    return refusal_of(incoming);
}

}  // namespace

std::string write_todo_txt(const std::vector<ExchangedTask>& tasks) {
    std::string out;
    for (const auto& exchanged : tasks) {
        const Task& task = exchanged.task;
        if (task.done) {
            out += "x " + to_iso(*task.done) + " ";
        } else {
            out += '(';
            out += priority_letter(task.priority);
            out += ") ";
        }
        // The creation date is always written, so that a text that starts
        // with a date is not read as one; every tag is written, if need be
        // empty, when the text ends with a word that looks like one.
        const std::string text = task.text;
        const bool every_tag = ends_like_a_tag(" " + text);
        out += iso_day_of(task.created) + " " + text;
        if (!task.category.empty() || every_tag) {
            out += " +" + escaped(task.category);
        }
        if (task.due || every_tag) {
            out += " due:" + (task.due ? to_iso(*task.due) : "");
        }
        const auto rec = task.repeats() ? rec_value(rule_of(task)) : std::nullopt;
        if (rec || every_tag) {
            out += " rec:" + (rec ? rec->value : "");
        }
        if ((task.repeats() && (!rec || !rec->whole)) || every_tag) {
            out += " rrule:" + (task.repeats() ? escaped(task.repeat) : "");
        }
        if (task.done || every_tag) {
            out += " pri:";
            out += priority_letter(task.priority);
        }
        if (!exchanged.uid.empty() || every_tag) {
            out += " uid:" + escaped(exchanged.uid);
        }
        if (!exchanged.notes.empty() || every_tag) {
            out += " note:" + escaped(exchanged.notes);
        }
        out += '\n';
    }
    return out;
}

ReadTasks read_todo_txt(std::string_view bytes) {
    ReadTasks result;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        const std::string_view line = take_line(bytes);
        if (!is_utf8(line)) {
            result = {};
            result.broken = FileProblem{number, "bytes that are not UTF-8"};
            return result;
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        IncomingTask incoming;
        if (const auto problem = read_line(line, incoming)) {
            result.skipped.push_back({number, *problem});
        } else {
            result.tasks.push_back({std::move(incoming), number});
        }
    }
    return result;
}

}  // namespace tracker
