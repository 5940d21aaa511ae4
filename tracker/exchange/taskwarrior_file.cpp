#include "exchange/taskwarrior_file.h"

#include <cstdio>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "exchange/task_fields.h"
#include "rules/task_rules.h"
#include "rules/unicode_text.h"
#include "store/task_identity.h"

namespace tracker {

namespace {

using nlohmann::json;

// Taskwarrior's times: "20261217T214627Z".
std::optional<std::int64_t> time_of(const json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 16) {
        return std::nullopt;
    }
    return from_utc_timestamp(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" +
                              text.substr(6, 2) + "T" + text.substr(9, 2) + ":" +
                              text.substr(11, 2) + ":" + text.substr(13, 2) + "Z");
}

std::string time_text(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// The local midnight that begins a day, as Taskwarrior keeps a day.
std::int64_t local_midnight(Date day) {
    return local_noon(day) - 12 * 3600;
}

int priority_of_letter(const std::string& letter) {
    return letter == "H" ? 2 : letter == "M" ? 4 : letter == "L" ? 7 : default_priority;
}

std::string letter_of_priority(int priority) {
    return priority <= 2 ? "H" : priority <= 4 ? "M" : priority == default_priority ? "" : "L";
}

std::string string_of(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The notes an object's annotations make: one line each, dated, but for
// those made when the task was (the lines of notes that had no date).
std::string notes_of(const json& object) {
    const auto made = time_of(object.value("entry", json()));
    std::string notes;
    const auto annotations = object.find("annotations");
    if (annotations == object.end() || !annotations->is_array()) {
        return notes;
    }
    for (const auto& annotation : *annotations) {
        if (!annotation.is_object()) {
            continue;
        }
        const auto entry = time_of(annotation.value("entry", json()));
        if (!notes.empty()) {
            notes += '\n';
        }
        if (entry && entry != made) {
            notes += to_iso(local_day_of(*entry)) + " ";
        }
        notes += string_of(annotation, "description");
    }
    return notes;
}

std::optional<std::string> read_object(const json& object, IncomingTask& incoming) {
    incoming.uid =
        object.contains("twuid") ? string_of(object, "twuid") : string_of(object, "uuid");
    if (object.contains("description")) {
        incoming.text = from_file_text(string_of(object, "description"));
    }
    const std::string letter = string_of(object, "priority");
    incoming.priority = priority_of_letter(letter);
    if (const auto exact = object.find("twpriority"); exact != object.end()) {
        int number = 0;
        const std::string text = exact->is_string() ? exact->get<std::string>() : exact->dump();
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
        incoming.due = std::optional<Date>();
    }
    if (string_of(object, "status") == "completed") {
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
            if (status == "recurring") {
                item.kind = FileItem::Kind::kept_aside;
                item.note.reason = "a recurring task's parent: its occurrences are imported";
                return item;
            }
            if (auto problem = read_object(object, item.task.incoming)) {
                item.kind = FileItem::Kind::skipped;
                item.note.reason = std::move(*problem);
                return item;
            }
            item.task.incoming.original_format = std::string(taskwarrior_original);
            item.task.incoming.original = object.dump();
            return item;
        }
        return std::nullopt;
    }

private:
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
            if (line_ == 1 && c == 0xEF) {  // a byte-order mark
                in_.get();
                in_.get();
                c = skip_space();
            }
            if (c == '[') {
                in_list_ = true;
                c = skip_space();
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
                c = skip_space();
            }
        }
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
        int depth = 1;
        bool quoted = false;
        while (depth > 0) {
            c = get();
            if (c == std::char_traits<char>::eof()) {
                throw BrokenFile{{object_line_, "an object that is never closed"}};
            }
            text += static_cast<char>(c);
            if (quoted) {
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

    std::istream& in_;
    std::size_t line_ = 1;
    std::size_t object_line_ = 1;
    bool started_ = false;
    bool in_list_ = false;
    bool finished_ = false;
};

// The annotations the notes make, reusing the original's where a line is
// unchanged so that their times stay exact. Taskwarrior keeps one annotation
// a second, so no two share a time; the lines without a date go as one
// annotation made when the task was.
json annotations_of(std::string_view notes, const json& original, std::int64_t made) {
    json annotations = json::array();
    std::set<std::int64_t> used{made};
    std::string undated;
    std::string_view rest = notes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        const auto day = line.size() > 11 && line[10] == ' '
                             ? from_iso(std::string_view(line).substr(0, 10))
                             : std::nullopt;
        if (!day) {
            undated += (undated.empty() ? "" : "\n") + line;
            continue;
        }
        const std::string description = line.substr(11);
        std::int64_t entry = local_noon(*day);
        const auto kept = original.find("annotations");
        if (kept != original.end() && kept->is_array()) {
            for (const auto& annotation : *kept) {
                const auto time = time_of(annotation.value("entry", json()));
                if (annotation.is_object() && string_of(annotation, "description") == description &&
                    time && local_day_of(*time) == *day && !used.contains(*time)) {
                    entry = *time;
                }
            }
        }
        while (used.contains(entry)) {
            ++entry;
        }
        used.insert(entry);
        annotations.push_back({{"entry", time_text(entry)}, {"description", description}});
    }
    if (!undated.empty()) {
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
    if (const auto old = time_of(object.value(key, json())); old && local_day_of(*old) == *day) {
        return;
    }
    object[key] = time_text(at);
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
    explicit TaskwarriorWriter(std::ostream& out) : out_(out) { out_ << "["; }

    void write(const OutgoingTask& outgoing) override {
        const Task& task = outgoing.task;
        if (outgoing.original.empty() && outgoing.notes.empty()) {
            const auto made = made_identity_in(outgoing.uid);
            const bool uuid = is_uuid(outgoing.uid);
            text_.assign(first_ ? "\n" : ",\n");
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
            object = json::parse(outgoing.original, nullptr, false);
            if (!object.is_object()) {
                object = json::object();
            }
        }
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
        if (valid_category(from_file_text(string_of(object, "project"))) != task.category) {
            if (task.category.empty()) {
                object.erase("project");
            } else {
                object["project"] = task.category;
            }
        }
        set_day(object, "due", task.due, task.due ? local_midnight(*task.due) : 0);
        set_day(object, "end", task.done, task.done ? local_noon(*task.done) : 0);
        if (!object.contains("entry") && task.created != 0) {
            object["entry"] = time_text(task.created);
        }
        if (task.changed != 0) {
            object["modified"] = time_text(task.changed);
        }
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

std::unique_ptr<TaskReader> taskwarrior_reader(std::istream& in) {
    return std::make_unique<TaskwarriorReader>(in);
}

std::unique_ptr<TaskWriter> taskwarrior_writer(std::ostream& out) {
    return std::make_unique<TaskwarriorWriter>(out);
}

}  // namespace tracker
