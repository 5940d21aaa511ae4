// The sync's items read and written through the exchange's one mapping
// between a VTODO and Taskwright's fields.

#include "tracker/sync/task_component.h"

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "console/text/graphemes.h"
#include "tracker/exchange/task_fields.h"
#include "tracker/exchange/vtodo_fields.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// The deleter takes the whole tree with the root, so a VTODO pointer obtained from task_of() is
// borrowed and must not be used or freed once the root's Component is gone.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Accepts a bare VTODO as well as a calendar around one. Inside a calendar, a VTODO with a
// RECURRENCE-ID stands for a single occurrence and is passed over; if there are only such ones the
// result is null, the same as for no task at all. Null input, from a failed parse, is passed
// through as null.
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
    // The getter may give null for a property without a value, and building a std::string from
    // null is undefined.
    const char* value = get(property);
    return value != nullptr ? value : "";
}

// Whether each text the item gives Taskwright's fields is UTF-8.
bool texts_are_utf8(icalcomponent* todo) {
    // CATEGORIES may occur more than once, so each property of a kind is checked and not just the
    // first. One bad text makes read_item() return nothing, which lets the steps after it walk the
    // bytes as whole characters.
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

// A null time becomes 0, the value ItemTask uses for "not given". A time with no zone attached
// counts as UTC, so the result does not depend on the machine's own zone: 00:01:00 on 1 January
// 1970 without a zone gives 60.
std::int64_t seconds_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) {
        return 0;
    }
    const icaltimezone* zone = time.zone != nullptr ? time.zone : icaltimezone_get_utc_timezone();
    return static_cast<std::int64_t>(
        icaltime_as_timet_with_zone(time, const_cast<icaltimezone*>(zone)));
}

// The 0 says the value is no bare date, so the time of day is kept, as the CREATED, LAST-MODIFIED
// and DTSTAMP stamps need.
icaltimetype utc_time(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0,
                                         icaltimezone_get_utc_timezone());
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
            // Tabs and carriage returns end here too, so a CR LF in notes becomes a space and a
            // line feed.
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
    // Both limits are checked because the counts differ: a letter with many combining marks is
    // many code points in few columns. Each pass drops one grapheme.
    while (text_width(text) > columns || code_point_count(text) > columns) {
        // Grapheme lengths are measured from a known start, so the last one is found by walking
        // from the front. With graphemes starting at bytes 0, 1 and 2, `last` ends at 2 and the
        // resize keeps the first two.
        std::size_t last = 0;
        for (std::size_t at = 0; at < text.size(); at += console::grapheme_length(text, at)) {
            last = at;
        }
        text.resize(last);
    }
    return text;
}

// The task text: one line, as long as a task's text may be.
std::string fitted_text(std::string_view utf8) {
    // The cut comes last because normalising changes the count: an e followed by U+0301 becomes
    // one code point.
    return cut_to(in_nfc(without_controls(utf8, false)), max_text_length);
}

// Asks for the first property afresh each time, since a removal disturbs libical's own iteration.
// Removing only detaches the property, so it has to be freed here.
void remove_all(icalcomponent* todo, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

// Takes over `property`, which then belongs to the VTODO; null just removes. The old properties
// are freed, so a value needed from them must be read before this runs.
void replace(icalcomponent* todo, icalproperty_kind kind, icalproperty* property) {
    remove_all(todo, kind);
    if (property != nullptr) {
        icalcomponent_add_property(todo, property);
    }
}

// The calendar's own time zones, for the times its task names.
void add_zones_of(icalcomponent* root, TimeZones& zones) {
    if (root == nullptr || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        return;
    }
    for (icalcomponent* zone = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT);
         zone != nullptr; zone = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        // A clone is handed over because the original stays part of the tree that the root frees.
        zones.add(icalcomponent_new_clone(zone));
    }
}

// The item's fields as the exchange's mapping reads them, fitted to what a
// task file holds rather than refused.
TaskwrightFields fields_of(icalcomponent* todo, const TimeZones& zones) {
    IncomingTask incoming;
    read_vtodo_fields(todo, zones, incoming);
    TaskwrightFields fields;
    fields.text = fitted_text(incoming.text.value_or(""));
    fields.priority = incoming.priority.value_or(default_priority);
    fields.category = valid_category(incoming.category.value_or(""));
    // Two layers of optional: the outer one is empty when the mapping found nothing, the inner one
    // when there is no date. Both end as no date here.
    fields.due = incoming.due.value_or(std::nullopt);
    fields.done = incoming.done.value_or(std::nullopt);
    // Cutting before cleaning keeps the limit, since each control character is replaced by exactly
    // one space and the count cannot grow.
    fields.notes = without_controls(notes_within_limit(incoming.notes.value_or("")), true);
    // A rule of hours or minutes is none a task holds: the item keeps it.
    fields.repeat = incoming.repeat.value_or("");
    fields.repeat_after_done = incoming.repeat_after_done.value_or(false);
    fields.series_uid = incoming.series_uid;
    return fields;
}

std::string ical_text(icalcomponent* root) {
    // The _r variant returns memory the caller owns, hence the free() after copying.
    char* text = icalcomponent_as_ical_string_r(root);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

}  // namespace

// Bytes of the form 10xxxxxx continue a character and are not counted. The limit is passed at the
// first byte of the character too many, so the cut falls between characters: with a limit of 2,
// "aéb" is cut at byte 3 and leaves "aé".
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
    TimeZones zones;
    // The zones must be collected before fields_of() runs, as the mapping needs them for times
    // that name a zone.
    add_zones_of(root.get(), zones);
    ItemTask item;
    item.fields = fields_of(todo, zones);
    item.uid = text_of(todo, ICAL_UID_PROPERTY, icalproperty_get_uid);
    if (icalproperty* created = icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY)) {
        item.created = seconds_of(icalproperty_get_created(created));
    }
    if (icalproperty* modified =
            icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY)) {
        item.changed = seconds_of(icalproperty_get_lastmodified(modified));
    } else {
        // Without a DTSTAMP libical gives a null time, which seconds_of() turns into 0.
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
    TimeZones zones;
    add_zones_of(root.get(), zones);
    // The comparison uses the fitted fields, not the raw ones. A server text too long for a task
    // was cut when read, so as long as the task still holds the cut text the two are equal and the
    // long original stays in the item.
    const TaskwrightFields before = fields_of(todo, zones);
    if (before == fields) {
        // Returning the input itself leaves the stamps and SEQUENCE alone when there is nothing to
        // write.
        return calendar_text;
    }
    write_changed_fields(todo, before, fields, zones);
    replace(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(utc_time(changed)));
    replace(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(utc_time(now)));
    icalproperty* sequence = icalcomponent_get_first_property(todo, ICAL_SEQUENCE_PROPERTY);
    // The old number is read while the argument is built, before replace() frees that property. A
    // SEQUENCE of 4 becomes 5, and a missing one becomes 1.
    replace(todo, ICAL_SEQUENCE_PROPERTY,
            icalproperty_new_sequence(sequence != nullptr ? icalproperty_get_sequence(sequence) + 1
                                                          : 1));
    std::string written = ical_text(root.get());
    if (!read_item(written)) {
        // An item too broken for libical to write out again: the task goes
        // out whole as a new item of the same UID, rather than as garbage.
        const ItemTask item = *read_item(calendar_text);
        // A missing CREATED reads as 0, which would date the task to 1970, so the time of the
        // change is used instead.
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
    // Tells the mapping what the VTODO already holds. With text and priority equal on both sides,
    // write_changed_fields() has only the other fields left to add, and of those just the ones
    // that differ from a default TaskwrightFields.
    TaskwrightFields written;
    written.text = fields.text;
    written.priority = fields.priority;
    write_changed_fields(todo, written, fields, TimeZones());
    if (!fields.done) {
        // An open task does not differ from the default in `done`, so its status is stated here.
        icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    return ical_text(root.get());
}

}  // namespace tracker
