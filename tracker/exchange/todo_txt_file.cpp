#include "tracker/exchange/todo_txt_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <optional>
#include <vector>

#include "tracker/exchange/line_input.h"
#include "tracker/exchange/task_fields.h"
#include "tracker/repeat/rec_tag.h"

namespace tracker {

namespace {

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::size_t plain_from = 0;  // the bytes from here on go in as they are
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == ' ' || byte == '%' || byte == '\n' || byte == '\r' || byte == '\t') {
            out.append(text.substr(plain_from, at - plain_from));
            out += '%';
            out += hex[static_cast<unsigned char>(byte) >> 4];
            out += hex[static_cast<unsigned char>(byte) & 0xF];
            plain_from = at + 1;
        }
    }
    out.append(text.substr(plain_from));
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

// A date and the space after it at the start of `text`, taken off; the date
// when it is one the task file holds.
std::optional<Date> take_date(std::string_view& text) {
    if (text.size() < 11 || text[10] != ' ') {
        return std::nullopt;
    }
    for (std::size_t at = 0; at < 10; ++at) {
        const bool digit = text[at] >= '0' && text[at] <= '9';
        if ((at == 4 || at == 7) ? text[at] != '-' : !digit) {
            return std::nullopt;
        }
    }
    // A date out of the task file's range is still the line's date, taken
    // off so that it does not become part of the text.
    const auto date = from_iso(text.substr(0, 10));
    text.remove_prefix(11);
    return date;
}

enum class Tag { category, due, priority, uid, sequence, note, rec, rrule, none };

// The tag a word is, and its value.
Tag tag_of(std::string_view word, std::string_view& value) {
    if (word.starts_with('+')) {
        value = word.substr(1);
        return Tag::category;
    }
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        return Tag::none;
    }
    const std::string_view key = word.substr(0, colon);
    value = word.substr(colon + 1);
    if (key == "due") {
        return Tag::due;
    }
    if (key == "pri") {
        return Tag::priority;
    }
    if (key == "uid") {
        return Tag::uid;
    }
    if (key == "seq") {
        return Tag::sequence;
    }
    if (key == "note") {
        return Tag::note;
    }
    if (key == "rec") {
        return Tag::rec;
    }
    if (key == "rrule") {
        return Tag::rrule;
    }
    return Tag::none;
}

constexpr std::size_t tag_count = 8;

// The words of a line's text split into the text (with the words that are
// no tag of ours, in place) and the last value of each of our tags.
struct SplitLine {
    std::string text;
    std::array<std::optional<std::string>, tag_count> tags;
};

SplitLine split(std::string_view line) {
    SplitLine result;
    // The last of each tag is the one; earlier ones stay in the text.
    std::array<std::size_t, tag_count> last{};
    std::vector<std::pair<std::string_view, Tag>> words;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        const std::string_view word = line.substr(start, end - start);
        std::string_view value;
        const Tag tag = tag_of(word, value);
        words.emplace_back(word, tag);
        if (tag != Tag::none) {
            last[static_cast<std::size_t>(tag)] = words.size();
        }
        start = end + 1;
    }
    bool kept_any = false;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const auto [word, tag] = words[index];
        if (tag != Tag::none && last[static_cast<std::size_t>(tag)] == index + 1) {
            std::string_view value;
            tag_of(word, value);
            result.tags[static_cast<std::size_t>(tag)] = unescaped(value);
            continue;
        }
        // The text's own spaces stay; only the tags' places close up.
        if (kept_any) {
            result.text += ' ';
        }
        result.text += word;
        kept_any = true;
    }
    return result;
}

const std::optional<std::string>& tag(const SplitLine& line, Tag which) {
    return line.tags[static_cast<std::size_t>(which)];
}

// The rule of rec: (from the day the task is done, or with "+" from its due
// date), or the whole rule of rrule: with rec: saying where it counts from;
// an empty rec: is no rule.
std::optional<std::string> read_repeat_tags(const SplitLine& line, IncomingTask& incoming) {
    const auto& rec = tag(line, Tag::rec);
    const auto& rrule = tag(line, Tag::rrule);
    if (!rec && !rrule) {
        return std::nullopt;
    }
    std::optional<RepeatRule> rule;
    if (rec && !rec->empty()) {
        rule = rule_of_rec(*rec);
        if (!rule) {
            return "repeat 'rec:" + *rec + "' is not a count and d, w, m, y or 1b";
        }
    }
    if (rrule && !rrule->empty()) {
        const auto canonical = canonical_rrule(*rrule);
        if (!canonical) {
            return "'rrule:" + *rrule + "' is not a rule of days";
        }
        rule = RepeatRule{*canonical, rule && rule->after_done};
    }
    if (rule && !incoming.due.value_or(std::nullopt)) {
        return "a repeating task without a due date to count from";
    }
    incoming.repeat = rule ? rule->rrule : "";
    incoming.repeat_after_done = rule && rule->after_done;
    return std::nullopt;
}

std::optional<std::string> read_line(std::string_view line, IncomingTask& incoming) {
    std::optional<int> priority;
    bool done = false;
    std::optional<Date> completed;
    if (line.starts_with("x ")) {
        done = true;
        line.remove_prefix(2);
        completed = take_date(line);
    } else if (line.size() > 4 && line[0] == '(' && line[2] == ')' && line[3] == ' ' &&
               priority_of_letter(line[1])) {
        priority = priority_of_letter(line[1]);
        line.remove_prefix(4);
    }
    if (const auto created = take_date(line)) {
        incoming.created = local_noon(*created);
    }
    const SplitLine split_line = split(line);
    const auto& due = tag(split_line, Tag::due);
    if (due) {
        std::optional<Date> date;
        if (auto refused = read_file_date(*due, "due date", DateFormat::iso, date)) {
            return refused;
        }
        incoming.due = date;
    }
    if (const auto& letter = tag(split_line, Tag::priority); letter && !letter->empty()) {
        priority = letter->size() == 1 ? priority_of_letter(letter->front()) : std::nullopt;
        if (!priority) {
            return "priority 'pri:" + *letter + "' is not a letter from A to Z";
        }
    }
    if (const auto& sequence = tag(split_line, Tag::sequence); sequence && !sequence->empty()) {
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(sequence->data(), sequence->data() + sequence->size(), value);
        if (error != std::errc() || end != sequence->data() + sequence->size() || value < 0) {
            return "'seq:" + *sequence + "' is not a count of changes";
        }
        incoming.sequence = value;
    }
    if (auto refused = read_repeat_tags(split_line, incoming)) {
        return refused;
    }
    for (const Tag text_tag : {Tag::category, Tag::uid, Tag::note}) {
        if (tag(split_line, text_tag) && !is_utf8(*tag(split_line, text_tag))) {
            return "a tag whose %XX escapes are not UTF-8";
        }
    }
    // An open line without a letter has no priority: 5, the middle.
    if (priority) {
        incoming.priority = priority;
    } else if (!done) {
        incoming.priority = default_priority;
    }
    // A task marked done without the day is done today.
    incoming.done =
        done ? std::optional(completed.value_or(local_day_of(std::time(nullptr)))) : std::nullopt;
    incoming.text = from_file_text(split_line.text);
    if (const auto& category = tag(split_line, Tag::category)) {
        incoming.category = from_file_text(*category);
    }
    incoming.uid = tag(split_line, Tag::uid).value_or("");
    if (const auto& note = tag(split_line, Tag::note)) {
        incoming.notes = notes_from_file(*note);
    }
    return refusal_of(incoming);
}

// Which of our tags the words of the text would be read as.
std::array<bool, tag_count> tags_in(std::string_view text) {
    std::array<bool, tag_count> held{};
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view value;
        const Tag tag = tag_of(text.substr(start, end - start), value);
        if (tag != Tag::none) {
            held[static_cast<std::size_t>(tag)] = true;
        }
        start = end + 1;
    }
    return held;
}

void append_iso(std::string& out, Date date) {
    if (date.year < 1000 || date.year > 9999) {
        out += to_iso(date);
        return;
    }
    char text[10];
    const auto two = [&text](int at, int value) {
        text[at] = static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, date.year / 100);
    two(2, date.year % 100);
    text[4] = '-';
    two(5, date.month);
    text[7] = '-';
    two(8, date.day);
    out.append(text, sizeof text);
}

class TodoTxtWriter final : public TaskWriter {
public:
    explicit TodoTxtWriter(std::ostream& out) : out_(out) {}

    void write(const OutgoingTask& outgoing) override {
        const Task& task = outgoing.task;
        std::string& line = line_;
        line.clear();
        if (task.done) {
            line += "x ";
            append_iso(line, *task.done);
            line += ' ';
        } else if (task.priority != default_priority) {
            line += '(';
            line += priority_letter(task.priority);
            line += ") ";
        }
        // The creation date is always written, so that a text that starts
        // with a date is not read as one; a tag of ours is written, if need
        // be empty, when a word of the text would be read as it.
        const std::string& text = task.text;
        append_iso(line, local_day_of(task.created));
        line += ' ';
        line += text;
        const auto held = tags_in(text);
        const auto add = [&](Tag which, const char* prefix, std::string_view value) {
            if (!value.empty() || held[static_cast<std::size_t>(which)]) {
                line += ' ';
                line += prefix;
                append_escaped(line, value);
            }
        };
        add(Tag::category, "+", task.category);
        if (task.due) {
            line += " due:";
            append_iso(line, *task.due);
        } else {
            add(Tag::due, "due:", "");
        }
        const char letter[] = {priority_letter(task.priority), 0};
        add(Tag::priority, "pri:", task.done && task.priority != default_priority ? letter : "");
        if (task.repeats()) {
            const auto rec = rec_value(RepeatRule{task.repeat, task.repeat_after_done});
            add(Tag::rec, "rec:", rec ? rec->value : "");
            add(Tag::rrule, "rrule:", !rec || !rec->whole ? task.repeat : "");
        } else {
            add(Tag::rec, "rec:", "");
            add(Tag::rrule, "rrule:", "");
        }
        add(Tag::uid, "uid:", outgoing.uid);
        char sequence[24];
        const auto end = std::to_chars(sequence, sequence + sizeof sequence, outgoing.sequence).ptr;
        add(Tag::sequence,
            "seq:", std::string_view(sequence, static_cast<std::size_t>(end - sequence)));
        add(Tag::note, "note:", outgoing.notes);
        line += '\n';
        out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    void finish() override {}

private:
    std::ostream& out_;
    std::string line_;  // the task being written
};

class TodoTxtReader final : public TaskReader {
public:
    explicit TodoTxtReader(std::istream& in) : lines_(in) {}

    std::optional<FileItem> next() override {
        std::string line;
        while (lines_.next(line)) {
            if (line.find_first_not_of(" \t") == std::string::npos) {
                continue;
            }
            FileItem item;
            item.task.line = item.note.line = lines_.number();
            if (auto problem = read_line(line, item.task.incoming)) {
                item.kind = FileItem::Kind::skipped;
                item.note.reason = std::move(*problem);
            }
            return item;
        }
        return std::nullopt;
    }

private:
    LineInput lines_;
};

}  // namespace

std::unique_ptr<TaskWriter> todo_txt_writer(std::ostream& out) {
    return std::make_unique<TodoTxtWriter>(out);
}

std::unique_ptr<TaskReader> todo_txt_reader(std::istream& in) {
    return std::make_unique<TodoTxtReader>(in);
}

}  // namespace tracker
