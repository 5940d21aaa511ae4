#include "tracker/exchange/csv_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "tracker/exchange/line_input.h"
#include "tracker/exchange/task_fields.h"

namespace tracker {

namespace {

enum class Column { uid, text, priority, category, due, done, notes, changed, sequence, unknown };

constexpr std::array<std::string_view, 9> column_names = {
    "uid", "text", "priority", "category", "due", "done", "notes", "changed", "sequence"};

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

bool looks_like_formula(std::string_view field) {
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

void append_date(std::string& row, const std::optional<Date>& date) {
    if (date) {
        char text[16];
        const auto [end, error] = std::to_chars(text, text + 4, date->year);
        (void)error;
        const auto two = [](char* at, int value) {
            at[0] = static_cast<char>('0' + value / 10);
            at[1] = static_cast<char>('0' + value % 10);
        };
        char* at = end;
        *at++ = '-';
        two(at, date->month);
        at[2] = '-';
        two(at + 3, date->day);
        row.append(text, at + 5);
    }
}

void append_field(std::string& row, std::string_view field) {
    const bool formula = looks_like_formula(field);
    const bool quoted = std::any_of(field.begin(), field.end(), [](char byte) {
        return byte == ',' || byte == '"' || byte == '\r' || byte == '\n';
    });
    if (quoted) {
        row += '"';
    }
    if (formula) {
        row += '\'';
    }
    if (!quoted) {
        row += field;
        return;
    }
    for (std::size_t start = 0; start < field.size();) {
        const std::size_t quote = std::min(field.find('"', start), field.size());
        row.append(field.substr(start, quote - start));
        if (quote < field.size()) {
            row += "\"\"";
        }
        start = quote + 1;
    }
    row += '"';
}

// Each row is made in one string and written at once.
class CsvWriter final : public TaskWriter {
public:
    explicit CsvWriter(std::ostream& out) : out_(out) {
        out_ << "uid,text,priority,category,due,done,notes,changed,sequence\r\n";
    }

    void write(const OutgoingTask& outgoing) override {
        const Task& task = outgoing.task;
        row_.clear();
        append_field(row_, outgoing.uid);
        row_ += ',';
        append_field(row_, task.text);
        row_ += ',';
        row_ += static_cast<char>('0' + task.priority);
        row_ += ',';
        append_field(row_, task.category);
        row_ += ',';
        append_date(row_, task.due);
        row_ += ',';
        append_date(row_, task.done);
        row_ += ',';
        append_field(row_, outgoing.notes);
        row_ += ',';
        if (task.changed != 0) {
            row_ += utc_timestamp(task.changed);
        }
        row_ += ',';
        row_ += std::to_string(outgoing.sequence);
        row_ += "\r\n";
        out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
    }

    void finish() override {}

private:
    std::ostream& out_;
    std::string row_;
};

struct Record {
    std::vector<std::string> fields;
    std::size_t line = 0;
};

// The delimiter the header row uses: the one of comma, semicolon and tab
// that it holds most of outside quotes.
char delimiter_of(std::string_view header) {
    std::size_t counts[3] = {};
    bool quoted = false;
    for (const char byte : header) {
        if (byte == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            counts[0] += byte == ',';
            counts[1] += byte == ';';
            counts[2] += byte == '\t';
        }
    }
    if (counts[1] > counts[0] && counts[1] >= counts[2]) {
        return ';';
    }
    if (counts[2] > counts[0] && counts[2] > counts[1]) {
        return '\t';
    }
    return ',';
}

// Splits the lines into records; the first problem found breaks the file.
class RecordReader {
public:
    explicit RecordReader(std::istream& in) : lines_(in) {}

    // The next record into `record`, its fields' room kept from the last;
    // false at the end of the file.
    bool next(Record& record) {
        if (!lines_.next(line_)) {
            return false;
        }
        const std::string& line = line_;
        if (lines_.number() == 1) {
            delimiter_ = delimiter_of(line);
        }
        record.line = lines_.number();
        std::size_t count = 0;
        std::size_t pos = 0;
        while (true) {
            if (count == record.fields.size()) {
                record.fields.emplace_back();
            }
            std::string& field = record.fields[count++];
            field.clear();
            if (pos < line.size() && line[pos] == '"') {
                const std::size_t opened_on = lines_.number();
                ++pos;
                while (true) {
                    if (pos >= line.size()) {
                        // The quoted field goes on over a line break.
                        if (!lines_.next(line_)) {
                            throw BrokenFile{{opened_on, "a quoted field is not closed"}};
                        }
                        // Any carriage returns before the break are part of
                        // it: a kept one would be taken as the break's own by
                        // the next reader of this field written out again.
                        while (!field.empty() && field.back() == '\r') {
                            field.pop_back();
                        }
                        field += '\n';
                        pos = 0;
                        continue;
                    }
                    const std::size_t quote = std::min(line.find('"', pos), line.size());
                    field.append(line, pos, quote - pos);
                    pos = quote;
                    if (pos == line.size()) {
                        continue;
                    }
                    ++pos;
                    if (pos < line.size() && line[pos] == '"') {
                        field += '"';
                        ++pos;
                        continue;
                    }
                    break;
                }
                if (pos < line.size() && line[pos] != delimiter_) {
                    throw BrokenFile{{lines_.number(), "text after the closing quote of a field"}};
                }
            } else {
                const char stops[] = {delimiter_, '"', 0};
                const std::size_t stop = std::min(line.find_first_of(stops, pos), line.size());
                if (stop < line.size() && line[stop] == '"') {
                    throw BrokenFile{
                        {lines_.number(), "a quote inside a field that is not quoted"}};
                }
                field.append(line, pos, stop - pos);
                pos = stop;
            }
            if (pos >= line.size()) {
                record.fields.resize(count);
                return true;
            }
            ++pos;  // the delimiter
        }
    }

    char delimiter() const { return delimiter_; }

private:
    LineInput lines_;
    std::string line_;
    char delimiter_ = ',';
};

// A cell written with the spreadsheet's defence, read back without it.
std::string_view without_formula_guard(std::string_view field) {
    if (field.size() >= 2 && field.front() == '\'' && looks_like_formula(field.substr(1))) {
        field.remove_prefix(1);
    }
    return field;
}

std::optional<std::string> read_priority(std::string_view text, std::optional<int>& priority) {
    if (text.empty()) {
        return std::nullopt;  // left as it is
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < highest_priority ||
        value > lowest_priority) {
        return "priority '" + std::string(text) + "' is not a number from 1 to 9";
    }
    priority = value;
    return std::nullopt;
}

std::optional<std::string> read_sequence(std::string_view text,
                                         std::optional<std::int64_t>& sequence) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return "sequence '" + std::string(text) + "' is not a count of changes";
    }
    sequence = value;
    return std::nullopt;
}

class CsvReader final : public TaskReader {
public:
    CsvReader(std::istream& in, const ReadContext& context) : records_(in), context_(context) {}

    std::optional<FileItem> next() override {
        if (columns_.empty()) {
            read_header();
        }
        while (records_.next(record_)) {
            const Record* record = &record_;
            if (record->fields.size() == 1 && record->fields.front().empty()) {
                continue;  // an empty line
            }
            if (record->fields.size() != columns_.size()) {
                throw BrokenFile{{record->line, std::to_string(record->fields.size()) +
                                                    " fields where the header has " +
                                                    std::to_string(columns_.size()) +
                                                    delimiter_hint()}};
            }
            FileItem item;
            item.task.line = item.note.line = record->line;
            if (auto problem = read_record(*record, item.task.incoming)) {
                item.kind = FileItem::Kind::skipped;
                item.note.reason = std::move(*problem);
            }
            return item;
        }
        return std::nullopt;
    }

private:
    void read_header() {
        Record header_record;
        if (!records_.next(header_record)) {
            throw BrokenFile{{1, "no header row"}};
        }
        const Record* header = &header_record;
        for (const auto& name : header->fields) {
            columns_.push_back(column_named(name));
        }
        if (std::find(columns_.begin(), columns_.end(), Column::text) == columns_.end() &&
            std::find(columns_.begin(), columns_.end(), Column::uid) == columns_.end()) {
            std::string names;
            for (const auto& name : header->fields) {
                names += (names.empty() ? "" : ", ") + ("'" + name + "'");
            }
            throw BrokenFile{{1, "the header row (" + names +
                                     ") names neither a \"text\" nor a \"uid\" column"}};
        }
    }

    std::string delimiter_hint() const {
        const char* name = records_.delimiter() == ','   ? "commas"
                           : records_.delimiter() == ';' ? "semicolons"
                                                         : "tabs";
        return std::string(" (the header is delimited by ") + name + ")";
    }

    // The task in a record, or the reason it is left out.
    std::optional<std::string> read_record(const Record& record, IncomingTask& incoming) const {
        for (std::size_t index = 0; index < columns_.size(); ++index) {
            const std::string_view field = without_formula_guard(record.fields[index]);
            std::optional<std::string> problem;
            std::optional<Date> date;
            switch (columns_[index]) {
                case Column::uid:
                    incoming.uid = field;
                    break;
                case Column::text:
                    incoming.text = from_file_text(field);
                    break;
                case Column::priority:
                    problem = read_priority(field, incoming.priority);
                    break;
                case Column::category:
                    incoming.category = from_file_text(field);
                    break;
                case Column::due:
                    problem = read_file_date(field, "due date", context_.date_format, date);
                    incoming.due = date;
                    break;
                case Column::done:
                    problem = read_file_date(field, "completion date", context_.date_format, date);
                    incoming.done = date;
                    break;
                case Column::notes:
                    incoming.notes = notes_from_file(field);
                    break;
                case Column::changed:
                    if (!field.empty()) {
                        incoming.changed = from_utc_timestamp(field);
                        if (!incoming.changed) {
                            problem = "changed '" + std::string(field) +
                                      "' is not a time such as 2026-12-20T14:30:00Z";
                        }
                    }
                    break;
                case Column::sequence:
                    problem = read_sequence(field, incoming.sequence);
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

    RecordReader records_;
    Record record_;  // the record being read, its room kept
    ReadContext context_;
    std::vector<Column> columns_;
};

}  // namespace

std::unique_ptr<TaskWriter> csv_writer(std::ostream& out) {
    return std::make_unique<CsvWriter>(out);
}

std::unique_ptr<TaskReader> csv_reader(std::istream& in, const ReadContext& context) {
    return std::make_unique<CsvReader>(in, context);
}

}  // namespace tracker
