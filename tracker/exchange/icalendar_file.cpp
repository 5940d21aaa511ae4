#include "exchange/icalendar_file.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "exchange/task_fields.h"
#include "repeat/repeat_rule.h"

namespace tracker {

namespace {

// Marks a rule counted from the day each occurrence is done, which
// iCalendar has no property for: "X-TASKWRIGHT-REPEAT-FROM:COMPLETION".
constexpr std::string_view repeat_from_name = "X-TASKWRIGHT-REPEAT-FROM";

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype ical_date(Date date) {
    icaltimetype time = icaltime_null_date();
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    return time;
}

// COMPLETED is a time in UTC: noon keeps the day the same in every zone a
// calendar program may show it in.
icaltimetype ical_noon_utc(Date date) {
    icaltimetype time = icaltime_null_time();
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    time.hour = 12;
    return icaltime_set_timezone(&time, icaltimezone_get_utc_timezone());
}

icaltimetype ical_time(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0,
                                         icaltimezone_get_utc_timezone());
}

std::optional<Date> date_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) {
        return std::nullopt;
    }
    const Date date{time.year, time.month, time.day};
    return is_valid(date) ? std::optional(date) : std::nullopt;
}

// Deeper than any calendar program nests (a reminder in a task in the
// calendar is three), and shallow enough that libical's parser and the walks
// below, which recurse, stay well inside the stack.
constexpr std::size_t deepest_nesting = 100;

// The line of each BEGIN:VTODO, and the first line that breaks the file's
// form: lines are unfolded, each must be NAME:VALUE, BEGIN and END must pair
// and nest no deeper than deepest_nesting.
struct Layout {
    std::vector<std::size_t> todo_lines;
    std::optional<FileProblem> broken;
};

Layout scan_layout(std::string_view bytes) {
    Layout layout;
    std::vector<std::string> open;
    std::size_t number = 0;
    std::size_t logical_start = 0;
    std::string logical;
    const auto finish = [&]() {
        if (logical.empty() || layout.broken) {
            return;
        }
        const std::size_t colon = logical.find(':');
        if (colon == std::string::npos) {
            layout.broken = FileProblem{logical_start, "a line that is no NAME:VALUE property"};
            return;
        }
        std::string name = logical.substr(0, logical.find_first_of(";:"));
        for (char& letter : name) {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        }
        std::string value = logical.substr(colon + 1);
        for (char& letter : value) {
            letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        }
        if (name == "BEGIN") {
            if (open.empty() && value != "VCALENDAR") {
                layout.broken =
                    FileProblem{logical_start, "the file does not begin with a VCALENDAR"};
            }
            if (open.size() == deepest_nesting) {
                layout.broken =
                    FileProblem{logical_start, "components nested more than " +
                                                   std::to_string(deepest_nesting) + " deep"};
                return;
            }
            open.push_back(value);
            if (value == "VTODO") {
                layout.todo_lines.push_back(logical_start);
            }
        } else if (name == "END") {
            if (open.empty() || open.back() != value) {
                layout.broken = FileProblem{logical_start, "END:" + value + " closes nothing open"};
                return;
            }
            open.pop_back();
        } else if (open.empty()) {
            layout.broken = FileProblem{logical_start, "a property outside the VCALENDAR"};
        }
    };
    while (!bytes.empty() && !layout.broken) {
        ++number;
        const std::string_view line = take_line(bytes);
        if (!is_utf8(line)) {
            layout.broken = FileProblem{number, "bytes that are not UTF-8"};
            break;
        }
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            logical += line.substr(1);  // a folded line goes on
            continue;
        }
        finish();
        logical = line;
        logical_start = number;
    }
    finish();
    if (!layout.broken && !open.empty()) {
        layout.broken = FileProblem{number, "BEGIN:" + open.back() + " is never ended"};
    }
    if (!layout.broken && number == 0) {
        layout.broken = FileProblem{1, "no VCALENDAR in the file"};
    }
    return layout;
}

void collect_todos(icalcomponent* component, std::vector<icalcomponent*>& todos) {
    if (icalcomponent_isa(component) == ICAL_VTODO_COMPONENT) {
        todos.push_back(component);
        return;
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        collect_todos(inner, todos);
    }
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

std::string text_property(icalcomponent* todo, icalproperty_kind kind,
                          const char* (*get)(const icalproperty*)) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (property == nullptr) {
        return {};
    }
    const char* value = get(property);
    return value != nullptr ? value : "";
}

// The value of the X- property of this name, or nothing.
std::optional<std::string> x_property(icalcomponent* todo, std::string_view name) {
    for (icalproperty* property = icalcomponent_get_first_property(todo, ICAL_X_PROPERTY);
         property != nullptr; property = icalcomponent_get_next_property(todo, ICAL_X_PROPERTY)) {
        const char* found = icalproperty_get_x_name(property);
        const char* value = icalproperty_get_x(property);
        if (found != nullptr && name == found) {
            return value != nullptr ? value : "";
        }
    }
    return std::nullopt;
}

// A repeating task's rule (its RRULE, counted from DTSTART, which a task's
// due date stands for), and a finished occurrence's series: the repeating
// task it names with RELATED-TO;RELTYPE=SIBLING, or whose occurrence it is
// with RECURRENCE-ID under the same UID.
std::optional<std::string> read_repeat_of(icalcomponent* todo, IncomingTask& incoming) {
    Task& task = incoming.task;
    if (icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        char* text = icalrecurrencetype_as_string_r(&rule);
        const auto canonical = canonical_rrule(text != nullptr ? text : "");
        std::free(text);
        if (!canonical) {
            return "RRULE is not a rule of days";
        }
        task.repeat = *canonical;
        task.repeat_after_done = x_property(todo, repeat_from_name) == "COMPLETION";
        if (!task.due) {
            if (icalproperty* start =
                    icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY)) {
                task.due = date_of(icalproperty_get_dtstart(start));
            }
        }
        if (!task.due) {
            return "RRULE without a DUE or DTSTART date to count from";
        }
    }
    if (icalproperty* related = icalcomponent_get_first_property(todo, ICAL_RELATEDTO_PROPERTY)) {
        icalparameter* type = icalproperty_get_first_parameter(related, ICAL_RELTYPE_PARAMETER);
        if (type != nullptr && icalparameter_get_reltype(type) == ICAL_RELTYPE_SIBLING &&
            task.done && !task.repeats()) {
            const char* uid = icalproperty_get_relatedto(related);
            incoming.series_uid = uid != nullptr ? uid : "";
        }
    }
    if (icalproperty* instance =
            icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY)) {
        if (!task.done) {
            return "a changed occurrence of a repeating task (RECURRENCE-ID) that is not finished";
        }
        if (!task.due) {
            task.due = date_of(icalproperty_get_recurrenceid(instance));
        }
        task.repeat.clear();
        task.repeat_after_done = false;
        incoming.series_uid = incoming.uid;
        incoming.uid.clear();
    }
    return std::nullopt;
}

std::optional<std::string> read_todo(icalcomponent* todo, IncomingTask& incoming) {
    Task& task = incoming.task;
    task.text =
        from_file_text(text_property(todo, ICAL_SUMMARY_PROPERTY, icalproperty_get_summary));
    std::string category =
        text_property(todo, ICAL_CATEGORIES_PROPERTY, icalproperty_get_categories);
    category = category.substr(0, category.find(','));
    task.category = from_file_text(category);
    incoming.notes = notes_from_file(
        text_property(todo, ICAL_DESCRIPTION_PROPERTY, icalproperty_get_description));
    incoming.uid = text_property(todo, ICAL_UID_PROPERTY, icalproperty_get_uid);
    if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        task.priority =
            value >= highest_priority && value <= lowest_priority ? value : default_priority;
    }
    if (icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
        task.due = date_of(icalproperty_get_due(due));
        if (!task.due) {
            return "DUE is not a date from 1980 to 2079";
        }
    }
    if (icalproperty* done = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
        task.done = date_of(icalproperty_get_completed(done));
        if (!task.done) {
            return "COMPLETED is not a date from 1980 to 2079";
        }
    } else if (icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED) {
        // Finished without saying when: the day the file was made stands in.
        if (icalproperty* stamp = icalcomponent_get_first_property(todo, ICAL_DTSTAMP_PROPERTY)) {
            task.done = date_of(icalproperty_get_dtstamp(stamp));
        }
        if (!task.done) {
            return "STATUS:COMPLETED without the date it was completed";
        }
    }
    if (auto refused = read_repeat_of(todo, incoming)) {
        return refused;
    }
    return refusal_of(incoming);
}

// A repeating task: DTSTART on its due date and its RRULE, with an X-
// property when the rule counts from the day each occurrence is done. A
// finished occurrence: a completed VTODO of its own, RELATED-TO its series.
void write_repeat_of(icalcomponent* todo, const ExchangedTask& exchanged) {
    const Task& task = exchanged.task;
    if (task.repeats() && task.due) {
        icalcomponent_add_property(todo, icalproperty_new_dtstart(ical_date(*task.due)));
        if (icalproperty* rrule = icalproperty_new_from_string(("RRULE:" + task.repeat).c_str())) {
            icalcomponent_add_property(todo, rrule);
        }
        if (task.repeat_after_done) {
            icalproperty* from = icalproperty_new_x("COMPLETION");
            icalproperty_set_x_name(from, std::string(repeat_from_name).c_str());
            icalcomponent_add_property(todo, from);
        }
    }
    if (!exchanged.series_uid.empty()) {
        icalproperty* related = icalproperty_new_relatedto(exchanged.series_uid.c_str());
        icalproperty_add_parameter(related, icalparameter_new_reltype(ICAL_RELTYPE_SIBLING));
        icalcomponent_add_property(todo, related);
    }
}

}  // namespace

std::string write_icalendar(const std::vector<ExchangedTask>& tasks, std::int64_t now) {
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Taskwright//Taskwright 2.0//EN"));
    const icaltimetype stamp = ical_time(now);
    for (const auto& exchanged : tasks) {
        const Task& task = exchanged.task;
        icalcomponent* todo = icalcomponent_new_vtodo();
        if (!exchanged.uid.empty()) {
            icalcomponent_add_property(todo, icalproperty_new_uid(exchanged.uid.c_str()));
        }
        icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
        if (task.created != 0) {
            icalcomponent_add_property(todo, icalproperty_new_created(ical_time(task.created)));
        }
        if (task.changed != 0) {
            icalcomponent_add_property(todo,
                                       icalproperty_new_lastmodified(ical_time(task.changed)));
        }
        icalcomponent_add_property(todo, icalproperty_new_summary(task.text.c_str()));
        icalcomponent_add_property(todo, icalproperty_new_priority(task.priority));
        if (!task.category.empty()) {
            icalcomponent_add_property(todo, icalproperty_new_categories(task.category.c_str()));
        }
        if (task.due) {
            icalcomponent_add_property(todo, icalproperty_new_due(ical_date(*task.due)));
        }
        icalcomponent_add_property(
            todo,
            icalproperty_new_status(task.done ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
        if (task.done) {
            icalcomponent_add_property(todo, icalproperty_new_completed(ical_noon_utc(*task.done)));
        }
        if (!exchanged.notes.empty()) {
            icalcomponent_add_property(todo, icalproperty_new_description(exchanged.notes.c_str()));
        }
        write_repeat_of(todo, exchanged);
        icalcomponent_add_component(calendar.get(), todo);
    }
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

ReadTasks read_icalendar(std::string_view bytes) {
    ReadTasks result;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const Layout layout = scan_layout(bytes);
    if (layout.broken) {
        result.broken = layout.broken;
        return result;
    }
    const std::string text(bytes);
    Component root(icalparser_parse_string(text.c_str()));
    if (!root) {
        result.broken = FileProblem{1, "libical could not read the file"};
        return result;
    }
    std::vector<icalcomponent*> todos;
    collect_todos(root.get(), todos);
    for (std::size_t index = 0; index < todos.size(); ++index) {
        const std::size_t line = index < layout.todo_lines.size() ? layout.todo_lines[index] : 0;
        if (const auto error = parse_error_in(todos[index])) {
            result = {};
            result.broken = FileProblem{line, "in the VTODO here: " + *error};
            return result;
        }
        IncomingTask incoming;
        if (const auto problem = read_todo(todos[index], incoming)) {
            result.skipped.push_back({line, *problem});
        } else {
            result.tasks.push_back({std::move(incoming), line});
        }
    }
    return result;
}

}  // namespace tracker
