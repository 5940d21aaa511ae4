#include "exchange/csv_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "exchange/task_fields.h"

namespace tracker {

namespace {

enum class Column { uid, text, priority, category, due, done, notes, unknown };

constexpr std::array<std::string_view, 7> column_names = {"uid", "text", "priority", "category",
                                                          "due", "done", "notes"};

Column column_named(std::string_view name) {
    std::string lowered(name);
    for (char& letter : lowered) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    for (std::size_t index = 0; index < column_names.size(); ++index) {
        if (lowered == column_names[index]) {
            return static_cast<Column>(index);
        }
    }
    return Column::unknown;
}

void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char byte : field) {
        if (byte == '"') {
            out += '"';
        }
        out += byte;
    }
    out += '"';
}

struct Record {
    std::vector<std::string> fields;
    std::size_t line = 0;
};

// Splits the text into records; the first problem found makes it broken.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    // The next record, or nothing at the end or on a problem (then `broken`).
    std::optional<Record> next(std::optional<FileProblem>& broken) {
        if (pos_ >= bytes_.size()) {
            return std::nullopt;
        }
        Record record;
        record.line = line_;
        std::string field;
        while (true) {
            if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
                const std::size_t opened_on = line_;
                ++pos_;
                while (true) {
                    if (pos_ >= bytes_.size()) {
                        broken = FileProblem{opened_on, "a quoted field is not closed"};
                        return std::nullopt;
                    }
                    const char byte = bytes_[pos_++];
                    if (byte == '"') {
                        if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
                            field += '"';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    if (byte == '\n') {
                        ++line_;
                    }
                    field += byte;
                }
                if (pos_ < bytes_.size() && !is_field_end(pos_)) {
                    broken = FileProblem{line_, "text after the closing quote of a field"};
                    return std::nullopt;
                }
            } else {
                while (pos_ < bytes_.size() && !is_field_end(pos_)) {
                    if (bytes_[pos_] == '"') {
                        broken = FileProblem{line_, "a quote inside a field that is not quoted"};
                        return std::nullopt;
                    }
                    field += bytes_[pos_++];
                }
            }
            record.fields.push_back(std::move(field));
            field.clear();
            if (pos_ >= bytes_.size()) {
                return record;
            }
            if (bytes_[pos_] == ',') {
                ++pos_;
                continue;
            }
            // A record ends at CR LF or LF.
            pos_ += bytes_[pos_] == '\r' ? 2u : 1u;
            ++line_;
            return record;
        }
    }

private:
    bool is_field_end(std::size_t at) const {
        const char byte = bytes_[at];
        return byte == ',' || byte == '\n' ||
               (byte == '\r' && at + 1 < bytes_.size() && bytes_[at + 1] == '\n');
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

std::optional<std::string> read_priority(std::string_view text, int& priority) {
    if (text.empty()) {
        priority = default_priority;
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), priority);
    if (error != std::errc() || end != text.data() + text.size() || priority < highest_priority ||
        priority > lowest_priority) {
        return "priority '" + std::string(text) + "' is not a number from 1 to 9";
    }
    return std::nullopt;
}

// The task in a record, or the reason it is left out.
std::optional<std::string> read_record(const Record& record, const std::vector<Column>& columns,
                                       IncomingTask& incoming) {
    Task& task = incoming.task;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const std::string& field = record.fields[index];
        std::optional<std::string> problem;
        switch (columns[index]) {
            case Column::uid:
                incoming.uid = field;
                break;
            case Column::text:
                task.text = from_file_text(field);
                break;
            case Column::priority:
                problem = read_priority(field, task.priority);
                break;
            case Column::category:
                task.category = from_file_text(field);
                break;
            case Column::due:
                problem = read_iso_date(field, "due date", task.due);
                break;
            case Column::done:
                problem = read_iso_date(field, "completion date", task.done);
                break;
            case Column::notes:
                incoming.notes = notes_from_file(field);
                break;
            case Column::unknown:
                break;
        }
        if (problem) {
            return problem;
        }
    }
    return refusal_of(incoming);
}

}  // namespace

const std::string_view csv_header = "uid,text,priority,category,due,done,notes\r\n";

void append_csv_record(std::string& out, const CsvRecord& record) {
    append_field(out, record.uid);
    out += ',';
    append_field(out, record.text);
    out += ',';
    out += std::to_string(record.priority);
    out += ',';
    append_field(out, record.category);
    out += ',';
    out += record.due ? to_iso(*record.due) : "";
    out += ',';
    out += record.done ? to_iso(*record.done) : "";
    out += ',';
    append_field(out, record.notes);
    out += "\r\n";
}

std::string write_csv(const std::vector<ExchangedTask>& tasks) {
    std::string out(csv_header);
    for (const auto& exchanged : tasks) {
        const Task& task = exchanged.task;
        append_csv_record(out, {exchanged.uid, task.text, task.priority, task.category, task.due,
                                task.done, exchanged.notes});
    }
    return out;
}

ReadTasks read_csv(std::string_view bytes) {
    ReadTasks result;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    RecordReader reader(bytes);
    const auto header = reader.next(result.broken);
    if (!header) {
        if (!result.broken) {
            result.broken = FileProblem{1, "no header row"};
        }
        return result;
    }
    std::vector<Column> columns;
    for (const auto& name : header->fields) {
        columns.push_back(column_named(name));
    }
    if (std::find(columns.begin(), columns.end(), Column::text) == columns.end()) {
        result.broken = FileProblem{1, "the header row names no \"text\" column"};
        return result;
    }
    while (const auto record = reader.next(result.broken)) {
        if (record->fields.size() == 1 && record->fields.front().empty()) {
            continue;  // an empty line
        }
        if (record->fields.size() != columns.size()) {
            result.broken = FileProblem{record->line, std::to_string(record->fields.size()) +
                                                          " fields where the header has " +
                                                          std::to_string(columns.size())};
            break;
        }
        for (const auto& field : record->fields) {
            if (!is_utf8(field)) {
                result.broken = FileProblem{record->line, "bytes that are not UTF-8"};
                break;
            }
        }
        if (result.broken) {
            break;
        }
        IncomingTask incoming;
        if (const auto problem = read_record(*record, columns, incoming)) {
            result.skipped.push_back({record->line, *problem});
        } else {
            result.tasks.push_back({std::move(incoming), record->line});
        }
    }
    if (result.broken) {
        result.tasks.clear();
        result.skipped.clear();
    }
    return result;
}

}  // namespace tracker
