// The one mapping between a VTODO and Taskwright's fields that the sync uses.

#include "sync/task_component.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "exchange/task_fields.h"
#include "exchange/vtodo_repeat.h"
#include "rules/task_rules.h"
#include "rules/unicode_text.h"

namespace tracker {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icalcomponent* task_of(icalcomponent* root) {
    if (root == nullptr) {
        return nullptr;
    }
    if (icalcomponent_isa(root) == ICAL_VTODO_COMPONENT) {
        return root;
    }
    for (icalcomponent* todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
         todo != nullptr; todo = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT)) {
        if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) == nullptr) {
            return todo;
        }
    }
    return nullptr;
}

// A text property's value, unescaped.
std::string text_of(icalcomponent* todo, icalproperty_kind kind,
                    const char* (*get)(const icalproperty*)) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (property == nullptr) {
        return {};
    }
    const char* value = get(property);
    return value != nullptr ? value : "";
}

// Whether each text the item gives Taskwright's fields is UTF-8.
bool texts_are_utf8(icalcomponent* todo) {
    for (const auto& [kind, get] :
         {std::pair{ICAL_SUMMARY_PROPERTY, &icalproperty_get_summary},
          std::pair{ICAL_DESCRIPTION_PROPERTY, &icalproperty_get_description},
          std::pair{ICAL_CATEGORIES_PROPERTY, &icalproperty_get_categories}}) {
        for (icalproperty* property = icalcomponent_get_first_property(todo, kind);
             property != nullptr; property = icalcomponent_get_next_property(todo, kind)) {
            const char* value = get(property);
            if (value != nullptr && !is_utf8(value)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<Date> date_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) {
        return std::nullopt;
    }
    const Date date{time.year, time.month, time.day};
    return is_valid(date) ? std::optional(date) : std::nullopt;
}

std::int64_t seconds_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) {
        return 0;
    }
    const icaltimezone* zone = time.zone != nullptr ? time.zone : icaltimezone_get_utc_timezone();
    return static_cast<std::int64_t>(
        icaltime_as_timet_with_zone(time, const_cast<icaltimezone*>(zone)));
}

icaltimetype utc_time(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0,
                                         icaltimezone_get_utc_timezone());
}

icaltimetype date_value(Date date) {
    icaltimetype time = icaltime_null_date();
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    return time;
}

// COMPLETED is a time in UTC: noon keeps the day in every zone.
icaltimetype noon_utc(Date date) {
    icaltimetype time = icaltime_null_time();
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    time.hour = 12;
    return icaltime_set_timezone(&time, icaltimezone_get_utc_timezone());
}

// Each control character (a C0 or C1 code) but the line feed, when `lines`,
// as a space: what the rules leave out of a task's text and notes.
std::string without_controls(std::string_view utf8, bool lines) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte == 0xC2 && at + 1 < utf8.size() &&
            static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
            text += ' ';
            ++at;
        } else if ((byte < 0x20 && !(lines && byte == '\n')) || byte == 0x7F) {
            text += ' ';
        } else {
            text += utf8[at];
        }
    }
    return text;
}

// The text cut, a whole character at a time, until it fits `columns` columns
// and as many code points.
std::string cut_to(std::string text, std::size_t columns) {
    while (text_width(text) > columns || code_point_count(text) > columns) {
        std::size_t last = 0;
        for (std::size_t at = 0; at < text.size(); at += cluster_length(text, at)) {
            last = at;
        }
        text.resize(last);
    }
    return text;
}

// The task text: one line, as long as a task's text may be.
std::string fitted_text(std::string_view utf8) {
    return cut_to(in_nfc(without_controls(utf8, false)), max_text_length);
}

// The notes as a task file keeps them, within their limit.
std::string fitted_notes(std::string_view utf8) {
    std::string notes = notes_from_file(utf8);
    return without_controls(notes_within_limit(notes), true);
}

// The first category made one the rules allow: its letters, in capitals.
std::string fitted_category(std::string_view utf8) {
    return valid_category(from_file_text(utf8));
}

void remove_all(icalcomponent* todo, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

void replace(icalcomponent* todo, icalproperty_kind kind, icalproperty* property) {
    remove_all(todo, kind);
    if (property != nullptr) {
        icalcomponent_add_property(todo, property);
    }
}

// Every category the item holds, in order, over all its CATEGORIES lines.
std::vector<std::string> all_categories(icalcomponent* todo) {
    std::vector<std::string> categories;
    for (icalproperty* property = icalcomponent_get_first_property(todo, ICAL_CATEGORIES_PROPERTY);
         property != nullptr;
         property = icalcomponent_get_next_property(todo, ICAL_CATEGORIES_PROPERTY)) {
        const char* value = icalproperty_get_categories(property);
        std::string_view rest = value != nullptr ? value : "";
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            categories.emplace_back(rest.substr(0, comma));
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
    }
    return categories;
}

TaskwrightFields fields_of(icalcomponent* todo) {
    TaskwrightFields fields;
    fields.text = fitted_text(text_of(todo, ICAL_SUMMARY_PROPERTY, icalproperty_get_summary));
    if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        fields.priority =
            value >= highest_priority && value <= lowest_priority ? value : default_priority;
    }
    const std::vector<std::string> categories = all_categories(todo);
    fields.category = fitted_category(categories.empty() ? "" : categories.front());
    if (icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
        fields.due = date_of(icalproperty_get_due(due));
    }
    if (icalproperty* done = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
        fields.done = date_of(icalproperty_get_completed(done));
    }
    if (!fields.done && icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED) {
        // Finished without saying when: the item's last change stands in.
        icalproperty* stamp = icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY);
        fields.done = stamp != nullptr ? date_of(icalproperty_get_lastmodified(stamp))
                                       : date_of(icalcomponent_get_dtstamp(todo));
    }
    fields.notes =
        fitted_notes(text_of(todo, ICAL_DESCRIPTION_PROPERTY, icalproperty_get_description));
    // A rule of hours or minutes is none a task holds: the item keeps it.
    VtodoRepeat repeat;
    if (!read_vtodo_repeat(todo, repeat)) {
        fields.repeat = repeat.rrule;
        fields.repeat_after_done = repeat.after_done;
    }
    if (!fields.repeat.empty() && !fields.due) {
        // The rule counts from DTSTART, which then stands for the due date.
        if (icalproperty* start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY)) {
            fields.due = date_of(icalproperty_get_dtstart(start));
        }
    }
    return fields;
}

// The task's category becomes the item's first; the item's others stay.
void write_category(icalcomponent* todo, const std::string& category) {
    std::vector<std::string> categories = all_categories(todo);
    if (categories.empty()) {
        categories.emplace_back();
    }
    categories.front() = category;
    remove_all(todo, ICAL_CATEGORIES_PROPERTY);
    std::string value;
    for (const auto& name : categories) {
        if (!name.empty()) {
            value += (value.empty() ? "" : ",") + name;
        }
    }
    if (!value.empty()) {
        icalcomponent_add_property(todo, icalproperty_new_categories(value.c_str()));
    }
}

void write_done(icalcomponent* todo, const std::optional<Date>& done) {
    if (done) {
        replace(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(noon_utc(*done)));
        replace(todo, ICAL_STATUS_PROPERTY, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        replace(todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
        return;
    }
    remove_all(todo, ICAL_COMPLETED_PROPERTY);
    replace(todo, ICAL_STATUS_PROPERTY, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    if (icalproperty* percent =
            icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        percent != nullptr && icalproperty_get_percentcomplete(percent) >= 100) {
        remove_all(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    }
}

void write_fields(icalcomponent* todo, const TaskwrightFields& from, const TaskwrightFields& to) {
    if (from.text != to.text) {
        replace(todo, ICAL_SUMMARY_PROPERTY, icalproperty_new_summary(to.text.c_str()));
    }
    if (from.priority != to.priority) {
        replace(todo, ICAL_PRIORITY_PROPERTY, icalproperty_new_priority(to.priority));
    }
    if (from.category != to.category) {
        write_category(todo, to.category);
    }
    if (from.due != to.due) {
        replace(todo, ICAL_DUE_PROPERTY,
                to.due ? icalproperty_new_due(date_value(*to.due)) : nullptr);
        if (to.due) {
            remove_all(todo, ICAL_DURATION_PROPERTY);  // DUE and DURATION exclude each other
        }
    }
    if (from.done != to.done) {
        write_done(todo, to.done);
    }
    if (from.repeat != to.repeat || from.repeat_after_done != to.repeat_after_done ||
        (!to.repeat.empty() && from.due != to.due)) {
        write_vtodo_repeat(todo, {to.repeat, to.repeat_after_done, {}});
    }
    if (from.notes != to.notes) {
        replace(todo, ICAL_DESCRIPTION_PROPERTY,
                to.notes.empty() ? nullptr : icalproperty_new_description(to.notes.c_str()));
    }
}

std::string ical_text(icalcomponent* root) {
    char* text = icalcomponent_as_ical_string_r(root);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

}  // namespace

std::string notes_within_limit(std::string notes) {
    std::size_t code_points = 0;
    for (std::size_t at = 0; at < notes.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(notes[at]) & 0xC0) != 0x80;
        if (starts && ++code_points > max_notes_characters) {
            notes.resize(at);
            break;
        }
    }
    return notes;
}

std::optional<ItemTask> read_item(const std::string& calendar_text) {
    Component root(icalparser_parse_string(calendar_text.c_str()));
    icalcomponent* todo = task_of(root.get());
    if (todo == nullptr || !texts_are_utf8(todo)) {
        return std::nullopt;
    }
    ItemTask item;
    item.fields = fields_of(todo);
    item.uid = text_of(todo, ICAL_UID_PROPERTY, icalproperty_get_uid);
    if (icalproperty* created = icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY)) {
        item.created = seconds_of(icalproperty_get_created(created));
    }
    if (icalproperty* modified =
            icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY)) {
        item.changed = seconds_of(icalproperty_get_lastmodified(modified));
    } else {
        item.changed = seconds_of(icalcomponent_get_dtstamp(todo));
    }
    return item;
}

std::string item_with(const std::string& calendar_text, const TaskwrightFields& fields,
                      std::int64_t changed, std::int64_t now) {
    Component root(icalparser_parse_string(calendar_text.c_str()));
    icalcomponent* todo = task_of(root.get());
    if (todo == nullptr) {
        return calendar_text;
    }
    const TaskwrightFields before = fields_of(todo);
    if (before == fields) {
        return calendar_text;
    }
    write_fields(todo, before, fields);
    replace(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(utc_time(changed)));
    replace(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(utc_time(now)));
    icalproperty* sequence = icalcomponent_get_first_property(todo, ICAL_SEQUENCE_PROPERTY);
    replace(todo, ICAL_SEQUENCE_PROPERTY,
            icalproperty_new_sequence(sequence != nullptr ? icalproperty_get_sequence(sequence) + 1
                                                          : 1));
    std::string written = ical_text(root.get());
    if (!read_item(written)) {
        // An item too broken for libical to write out again: the task goes
        // out whole as a new item of the same UID, rather than as garbage.
        const ItemTask item = *read_item(calendar_text);
        written =
            new_item(fields, item.uid, item.created != 0 ? item.created : changed, changed, now);
    }
    return written;
}

std::string new_item(const TaskwrightFields& fields, const std::string& uid, std::int64_t created,
                     std::int64_t changed, std::int64_t now) {
    Component root(icalcomponent_new_vcalendar());
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(root.get(),
                               icalproperty_new_prodid("-//Taskwright//Taskwright sync//EN"));
    icalcomponent* todo = icalcomponent_new_vtodo();
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(utc_time(now)));
    icalcomponent_add_property(todo, icalproperty_new_created(utc_time(created)));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(utc_time(changed)));
    icalcomponent_add_property(todo, icalproperty_new_summary(fields.text.c_str()));
    icalcomponent_add_property(todo, icalproperty_new_priority(fields.priority));
    icalcomponent_add_component(root.get(), todo);
    TaskwrightFields written;
    written.text = fields.text;
    written.priority = fields.priority;
    write_fields(todo, written, fields);
    if (!fields.done) {
        write_done(todo, std::nullopt);
    }
    return ical_text(root.get());
}

}  // namespace tracker
