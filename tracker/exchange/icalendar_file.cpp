#include "tracker/exchange/icalendar_file.h"

#include <cstdlib>
#include <set>
#include <string>

#include "tracker/exchange/line_input.h"
#include "tracker/exchange/task_fields.h"
#include "tracker/exchange/vtodo_fields.h"

namespace tracker {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

std::string in_capitals(std::string_view text) {
    std::string result(text);
    for (char& letter : result) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return result;
}

std::string ical_text(icalcomponent* component) {
    char* text = icalcomponent_as_ical_string_r(component);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// What libical could not read, as it marks it inside the component.
std::optional<std::string> parse_error_in(icalcomponent* component) {
    icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
    if (error != nullptr) {
        return std::string(icalproperty_get_xlicerror(error));
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        if (auto found = parse_error_in(inner)) {
            return found;
        }
    }
    return std::nullopt;
}

std::string described(const std::string& kind) {
    if (kind == "VEVENT") {
        return "an event (VEVENT)";
    }
    if (kind == "VJOURNAL") {
        return "a journal entry (VJOURNAL)";
    }
    return "a " + kind;
}

// Deeper than any calendar program nests (a reminder in a task in the
// calendar is three), and shallow enough that libical's parser and the walks
// below, which recurse, stay well inside the stack.
constexpr std::size_t deepest_nesting = 100;

class IcalendarReader final : public TaskReader {
public:
    explicit IcalendarReader(std::istream& in) : lines_(in) {}

    std::optional<FileItem> next() override {
        while (true) {
            if (!next_logical()) {
                finish_file();
                return std::nullopt;
            }
            if (auto item = take(logical_)) {
                return item;
            }
        }
    }

private:
    // The next unfolded line, with the number of its first line.
    bool next_logical() {
        if (!pending_) {
            if (!lines_.next(line_)) {
                return false;
            }
            pending_ = true;
        }
        logical_ = line_;
        logical_start_ = lines_.number();
        pending_ = false;
        while (lines_.next(line_)) {
            if (!line_.empty() && (line_.front() == ' ' || line_.front() == '\t')) {
                logical_.append(line_, 1);  // a folded line goes on
                continue;
            }
            pending_ = true;
            break;
        }
        return true;
    }

    [[noreturn]] void broken(std::string reason) const {
        throw BrokenFile{{logical_start_, std::move(reason)}};
    }

    // One logical line: the item it completes, if any.
    std::optional<FileItem> take(const std::string& line) {
        if (line.empty()) {
            return std::nullopt;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            broken("a line that is no NAME:VALUE property");
        }
        const std::string name = in_capitals(line.substr(0, line.find_first_of(";:")));
        const std::string value = in_capitals(line.substr(colon + 1));
        if (name == "BEGIN") {
            if (open_.empty() && value != "VCALENDAR") {
                broken("the file does not begin with a VCALENDAR");
            }
            if (open_.size() == deepest_nesting) {
                broken("components nested more than " + std::to_string(deepest_nesting) + " deep");
            }
            open_.push_back(value);
            if (open_.size() == 2) {
                component_start_ = logical_start_;
                component_.clear();
            }
        } else if (name == "END") {
            if (open_.empty() || open_.back() != value) {
                broken("END:" + value + " closes nothing open");
            }
            open_.pop_back();
            if (open_.size() == 1) {
                component_ += line;
                component_ += "\r\n";
                return finish_component(value);
            }
        } else if (open_.empty()) {
            broken("a property outside the VCALENDAR");
        }
        if (open_.size() >= 2) {
            component_ += line;
            component_ += "\r\n";
        }
        seen_calendar_ = true;
        return std::nullopt;
    }

    std::optional<FileItem> finish_component(const std::string& kind) {
        Component component(icalparser_parse_string(component_.c_str()));
        if (!component) {
            throw BrokenFile{{component_start_, "libical could not read the " + kind + " here"}};
        }
        if (const auto error = parse_error_in(component.get())) {
            throw BrokenFile{{component_start_, "in the " + kind + " here: " + *error}};
        }
        FileItem item;
        item.note.line = component_start_;
        if (kind == "VTIMEZONE") {
            zones_.add(component.release());
            return std::nullopt;
        }
        if (kind != "VTODO") {
            item.kind = FileItem::Kind::kept_aside;
            item.note.reason = described(kind) + ", not imported: Taskwright holds tasks only";
            return item;
        }
        ReadTask& read = item.task;
        read.line = component_start_;
        if (const auto problem = read_vtodo_fields(component.get(), zones_, read.incoming)) {
            item.kind = FileItem::Kind::skipped;
            item.note.reason = *problem;
            return item;
        }
        // The VTODO is kept as it came, with the zones it names that the
        // file defined itself.
        read.incoming.original_format = std::string(vtodo_original);
        read.incoming.original = component_;
        for (const auto& tzid : zones_named_in(component.get())) {
            read.incoming.original += zones_.definition(tzid.c_str());
        }
        return item;
    }

    void finish_file() {
        if (!open_.empty()) {
            logical_start_ = lines_.number();
            broken("BEGIN:" + open_.back() + " is never ended");
        }
        if (!seen_calendar_) {
            logical_start_ = 1;
            broken("no VCALENDAR in the file");
        }
    }

    LineInput lines_;
    std::string line_;
    bool pending_ = false;
    std::string logical_;
    std::size_t logical_start_ = 0;
    std::vector<std::string> open_;
    std::string component_;
    std::size_t component_start_ = 0;
    bool seen_calendar_ = false;
    TimeZones zones_;
};

class IcalendarWriter final : public TaskWriter {
public:
    IcalendarWriter(std::ostream& out, std::int64_t now)
        : out_(out), now_(now), dtstamp_(ical_utc_time(now)) {
        out_ << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Taskwright//Taskwright 2.0//EN\r\n";
    }

    void write(const OutgoingTask& task) override {
        // A repeating task and a finished occurrence take libical's way:
        // their rule and link are written by the one mapping.
        if (task.original.empty() && task.task.repeat.empty() && task.series_uid.empty()) {
            text_.clear();
            append_new_vtodo(text_, task, dtstamp_);
            out_ << text_;
            return;
        }
        Component todo = kept_todo(task.original);
        if (!todo) {
            todo.reset(icalcomponent_new_vtodo());
        }
        write_vtodo_fields(todo.get(), task, now_, zones_);
        out_ << ical_text(todo.get());
        for (auto& tzid : zones_named_in(todo.get())) {
            zones_used_.insert(std::move(tzid));
        }
    }

    // The zones the tasks name, after them: the ones their files defined,
    // else libical's.
    void finish() override {
        for (const auto& tzid : zones_used_) {
            if (icaltimezone* zone = zones_.find(tzid.c_str())) {
                if (icalcomponent* definition = icaltimezone_get_component(zone)) {
                    out_ << ical_text(definition);
                }
            }
        }
        out_ << "END:VCALENDAR\r\n";
    }

private:
    // The VTODO a task came in, and the zones it brought, taken in.
    Component kept_todo(std::string_view original) {
        if (original.empty()) {
            return nullptr;
        }
        const std::string calendar =
            "BEGIN:VCALENDAR\r\n" + std::string(original) + "END:VCALENDAR\r\n";
        Component root(icalparser_parse_string(calendar.c_str()));
        if (!root) {
            return nullptr;
        }
        Component todo;
        while (icalcomponent* inner =
                   icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT)) {
            icalcomponent_remove_component(root.get(), inner);
            if (icalcomponent_isa(inner) == ICAL_VTODO_COMPONENT && !todo) {
                todo.reset(inner);
            } else if (icalcomponent_isa(inner) == ICAL_VTIMEZONE_COMPONENT &&
                       !own_zone_known(inner)) {
                zones_.add(inner);
            } else {
                icalcomponent_free(inner);
            }
        }
        return todo;
    }

    bool own_zone_known(icalcomponent* vtimezone) {
        icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
        return tzid == nullptr || !zones_.definition(icalproperty_get_tzid(tzid)).empty();
    }

    std::ostream& out_;
    std::int64_t now_;
    std::string dtstamp_;
    std::string text_;  // the task being written
    TimeZones zones_;
    std::set<std::string> zones_used_;
};

}  // namespace

std::unique_ptr<TaskReader> icalendar_reader(std::istream& in) {
    return std::make_unique<IcalendarReader>(in);
}

std::unique_ptr<TaskWriter> icalendar_writer(std::ostream& out, std::int64_t now) {
    return std::make_unique<IcalendarWriter>(out, now);
}

}  // namespace tracker
