/*
 * Moves a task's fields between libical VTODO components and the tracker's own task structs.
 * read_vtodo_fields fills an IncomingTask and returns the first problem it met, while
 * write_vtodo_fields and write_changed_fields edit a component in place. Their helpers first
 * compare with what the component holds, so that original spelling, times of day, zones and
 * further categories survive an unrelated change. Stored times become the user's days through
 * local_day, which looks zones up in TimeZones, so a file's own VTIMEZONEs have to be added before
 * its items are read. append_new_vtodo builds a new item directly as text through ContentLines,
 * without a libical component.
 */
#include "tracker/exchange/vtodo_fields.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "tracker/exchange/task_fields.h"
#include "tracker/exchange/vtodo_repeat.h"
#include "tracker/rules/task_rules.h"

namespace tracker {

namespace {

icaltimezone* utc() {
    return icaltimezone_get_utc_timezone();
}

// Reads through the generic value rather than a getter such as icalproperty_get_due, so one
// function serves every property that holds a date or a time.
icaltimetype time_value(icalproperty* property) {
    return icalvalue_get_datetime(icalproperty_get_value(property));
}

const char* tzid_of(icalproperty* property) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return parameter != nullptr ? icalparameter_get_tzid(parameter) : nullptr;
}

// The user's local day of a date or time as a property gives it.
std::optional<Date> local_day(icalproperty* property, icaltimetype time, const TimeZones& zones) {
    if (icaltime_is_null_time(time)) {
        return std::nullopt;
    }
    Date day{time.year, time.month, time.day};
    // A DATE has no zone and is taken as written. A time may fall on another day for the user:
    // 23:30 UTC on 1 May is 2 May for someone two hours ahead.
    if (!time.is_date) {
        icaltimezone* zone = icaltime_is_utc(time) ? utc() : nullptr;
        if (zone == nullptr) {
            if (const char* tzid = tzid_of(property)) {
                zone = zones.find(tzid);
            }
        }
        // A floating time, or one in a zone nobody defined, is the day written.
        if (zone != nullptr) {
            day = local_day_of(icaltime_as_timet_with_zone(time, zone));
        }
    }
    // The range check comes last, so it covers both a day taken as written and one moved by the
    // zone conversion.
    return is_valid(day) ? std::optional(day) : std::nullopt;
}

// A missing property and one whose date cannot be used both give nullopt; a caller that must tell
// them apart looks for the property first, as read_vtodo_fields does for DUE.
std::optional<Date> property_day(icalcomponent* todo, icalproperty_kind kind,
                                 const TimeZones& zones) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    return property != nullptr ? local_day(property, time_value(property), zones) : std::nullopt;
}

// Without a zone libical converts nothing, so a time not marked as UTC has its clock digits
// counted as if they were UTC.
std::int64_t seconds_of(icalproperty* property) {
    icaltimetype time = time_value(property);
    return static_cast<std::int64_t>(
        icaltime_as_timet_with_zone(time, icaltime_is_utc(time) ? utc() : nullptr));
}

icaltimetype utc_time(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, utc());
}

// Every value of every CATEGORIES property, in order.
std::vector<std::string> categories_of(icalcomponent* todo) {
    std::vector<std::string> values;
    for (icalproperty* property = icalcomponent_get_first_property(todo, ICAL_CATEGORIES_PROPERTY);
         property != nullptr;
         property = icalcomponent_get_next_property(todo, ICAL_CATEGORIES_PROPERTY)) {
        const char* value = icalproperty_get_categories(property);
        std::string_view rest = value != nullptr ? value : "";
        while (true) {
            const std::size_t comma = rest.find(',');
            // Empty pieces are dropped, so "A,,B" gives A and B, and the first value of the result
            // is never an empty string.
            if (!rest.substr(0, comma).empty()) {
                values.emplace_back(rest.substr(0, comma));
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    return values;
}

void remove_all(icalcomponent* todo, icalproperty_kind kind) {
    // The search starts afresh each time because the property just found is taken out and freed.
    // Removal hands ownership back to the caller, hence the free.
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

// Takes ownership of the new property. It must not be in the component yet, or remove_all would
// free it before it is added.
void replace(icalcomponent* todo, icalproperty* property) {
    remove_all(todo, icalproperty_isa(property));
    icalcomponent_add_property(todo, property);
}

// Gives an empty string for a missing property, one without a value and one with empty text alike;
// callers to whom the difference matters test for the property themselves.
std::string text_of(icalcomponent* todo, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    const char* value = property != nullptr ? icalproperty_get_value_as_string(property) : nullptr;
    if (value == nullptr) {
        return {};
    }
    // The value as the file escapes it, read back as text.
    icalvalue* text = icalproperty_get_value(property);
    // The pointer belongs to the libical value; the returned string is a copy and outlives changes
    // to the component.
    const char* plain = icalvalue_get_text(text);
    return plain != nullptr ? plain : "";
}

// The due time of a task whose due date moved: a DATE stays one; a time
// keeps its time of day, in its zone or, for UTC, in the user's.
icaltimetype moved_time(icalproperty* old, Date day) {
    icaltimetype time = time_value(old);
    if (time.is_date) {
        time.year = day.year;
        time.month = day.month;
        time.day = day.day;
        return time;
    }
    if (icaltime_is_utc(time)) {
        // The time of day to keep is the one on the user's clock, so the UTC time is split into
        // local parts, given the new day and turned back. Where winter is UTC+1 and summer UTC+2,
        // 08:00 UTC in January is 09:00 local, and moving it to July gives 07:00 UTC.
        const auto seconds = static_cast<std::time_t>(icaltime_as_timet_with_zone(time, utc()));
        std::tm parts{};
        localtime_r(&seconds, &parts);
        parts.tm_year = day.year - 1900;
        parts.tm_mon = day.month - 1;
        parts.tm_mday = day.day;
        // -1 lets mktime work out whether summer time holds on the new day; the flag localtime_r
        // set belongs to the old day and could shift the result by an hour.
        parts.tm_isdst = -1;
        return utc_time(static_cast<std::int64_t>(std::mktime(&parts)));
    }
    // Floating or with a TZID: the clock digits already are local to their zone, so changing the
    // date alone keeps the time of day.
    time.year = day.year;
    time.month = day.month;
    time.day = day.day;
    return time;
}

icaltimetype date_value(Date day) {
    // The null date is already marked as a DATE, so the value is written without a time of day.
    icaltimetype time = icaltime_null_date();
    time.year = day.year;
    time.month = day.month;
    time.day = day.day;
    return time;
}

void write_due(icalcomponent* todo, const std::optional<Date>& due, const TimeZones& zones) {
    icalproperty* old = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    // Compared by the user's day, not by the stored value: a DUE at 17:00 in some zone that falls
    // on the wanted day is left with its time and zone. A DUE whose day cannot be read equals no
    // date and is rewritten.
    if (old != nullptr && due && local_day(old, icalproperty_get_due(old), zones) == due) {
        return;
    }
    if (!due) {
        remove_all(todo, ICAL_DUE_PROPERTY);
        return;
    }
    if (old == nullptr) {
        remove_all(todo, ICAL_DURATION_PROPERTY);  // DUE and DURATION exclude each other
        icalcomponent_add_property(todo, icalproperty_new_due(date_value(*due)));
        return;
    }
    // The property itself stays, with its parameters (TZID).
    icalproperty_set_due(old, moved_time(old, *due));
}

void write_status(icalcomponent* todo, const std::optional<Date>& done, const TimeZones& zones) {
    // The status is read before anything is changed, since both branches decide by what the item
    // said when it came in.
    const icalproperty_status status = icalcomponent_get_status(todo);
    icalproperty* percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    if (!done) {
        remove_all(todo, ICAL_COMPLETED_PROPERTY);
        // IN-PROCESS and NEEDS-ACTION already mean open and stay; only a finished or missing
        // status is replaced.
        if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED ||
            status == ICAL_STATUS_NONE) {
            replace(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
        }
        // A share below 100, such as 50, still fits an open task and is kept. One of 100 would
        // contradict it and goes.
        if (percent != nullptr && icalproperty_get_percentcomplete(percent) >= 100) {
            icalcomponent_remove_property(todo, percent);
            icalproperty_free(percent);
        }
        return;
    }
    // Finished by being given up is kept so, with the day it was given up.
    if (status != ICAL_STATUS_CANCELLED) {
        replace(todo, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    }
    icalproperty* completed = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY);
    // When COMPLETED already falls on the right day, its exact time is kept; it is replaced only
    // when missing, unreadable or on another day.
    if (completed == nullptr ||
        local_day(completed, icalproperty_get_completed(completed), zones) != done) {
        // COMPLETED is a time in UTC: the local noon of the day.
        replace(todo, icalproperty_new_completed(utc_time(local_noon(*done))));
    }
    // An existing percentage is brought into line, but none is added to an item that had none.
    if (percent != nullptr) {
        icalproperty_set_percentcomplete(percent, 100);
    }
}

// The old text is compared after notes_from_file, the same reading that read_vtodo_fields uses, so
// a difference which that reading levels out does not cause a rewrite.
void write_notes(icalcomponent* todo, const std::string& notes) {
    if (notes.empty()) {
        remove_all(todo, ICAL_DESCRIPTION_PROPERTY);
    } else if (notes_from_file(text_of(todo, ICAL_DESCRIPTION_PROPERTY)) != notes) {
        replace(todo, icalproperty_new_description(notes.c_str()));
    }
}

// Only the first value is the task's category; the others are carried along. With "Work,Home" in
// the file and the category Garden, the item ends up with Garden and Home, each in a CATEGORIES
// property of its own.
void write_categories(icalcomponent* todo, const std::string& category) {
    std::vector<std::string> values = categories_of(todo);
    const std::string first =
        values.empty() ? std::string() : valid_category(from_file_text(values.front()));
    if (first == category) {
        return;  // as the file had them, the original spelling kept
    }
    if (category.empty()) {
        // There is a first value to erase here: with no values `first` is empty too, equals the
        // empty category, and the function has already returned.
        values.erase(values.begin());
    } else if (values.empty()) {
        values.push_back(category);
    } else {
        values.front() = category;
    }
    remove_all(todo, ICAL_CATEGORIES_PROPERTY);
    for (const auto& value : values) {
        icalcomponent_add_property(todo, icalproperty_new_categories(value.c_str()));
    }
}

}  // namespace

TimeZones::~TimeZones() {
    for (icaltimezone* zone : own_) {
        // The second argument makes libical free the zone struct itself along with its contents.
        icaltimezone_free(zone, 1);
    }
}

// Takes ownership of the component in either case: an accepted one is freed with its zone, a
// refused one right here. The caller must not use or free it afterwards, nor leave it attached to
// a parent.
void TimeZones::add(icalcomponent* vtimezone) {
    icaltimezone* zone = icaltimezone_new();
    if (icaltimezone_set_component(zone, vtimezone) == 0) {
        icaltimezone_free(zone, 1);
        icalcomponent_free(vtimezone);
        return;
    }
    own_.push_back(zone);
}

icaltimezone* TimeZones::find(const char* tzid) const {
    // The file's own definitions come first, so they win over a built-in zone of the same name.
    // The pointer returned stays owned by this object or by libical.
    for (icaltimezone* zone : own_) {
        const char* own_tzid = icaltimezone_get_tzid(zone);
        if (own_tzid != nullptr && std::string_view(own_tzid) == tzid) {
            return zone;
        }
    }
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) {
        return zone;
    }
    // The last try is for libical's own prefixed TZIDs, which the lookup by plain zone name does
    // not match. A null result makes local_day take the day as written.
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// Covers only zones taken in through add; a built-in zone gives an empty string.
std::string TimeZones::definition(const char* tzid) const {
    for (icaltimezone* zone : own_) {
        const char* own_tzid = icaltimezone_get_tzid(zone);
        if (own_tzid != nullptr && std::string_view(own_tzid) == tzid) {
            // The _r variant returns a buffer that the caller owns, hence the free once it is
            // copied.
            char* text = icalcomponent_as_ical_string_r(icaltimezone_get_component(zone));
            std::string result = text != nullptr ? text : "";
            std::free(text);
            return result;
        }
    }
    return {};
}

std::string task_uid_of(icalcomponent* todo) {
    icalproperty* uid = icalcomponent_get_first_property(todo, ICAL_UID_PROPERTY);
    std::string result =
        uid != nullptr && icalproperty_get_uid(uid) != nullptr ? icalproperty_get_uid(uid) : "";
    // Changed occurrences of a series share its UID, so RECURRENCE-ID is appended to tell them
    // apart: UID "a1" with RECURRENCE-ID 20240105 gives "a1#20240105", while the series itself
    // stays "a1".
    if (icalproperty* occurrence =
            icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY)) {
        const char* value = icalproperty_get_value_as_string(occurrence);
        result += "#";
        result += value != nullptr ? value : "";
    }
    return result;
}

// Fields the item does not mention are mostly left untouched in `incoming`. What could be read is
// filled in even when a problem is returned.
std::optional<std::string> read_vtodo_fields(icalcomponent* todo, const TimeZones& zones,
                                             IncomingTask& incoming) {
    // Every field is read, whatever is wrong with another: the first
    // problem is the answer.
    std::optional<std::string> problem;
    incoming.uid = task_uid_of(todo);
    if (icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY) != nullptr) {
        incoming.text = from_file_text(text_of(todo, ICAL_SUMMARY_PROPERTY));
    }
    if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        // 0, which iCalendar uses for an undefined priority, and values out of range are passed
        // over without being a problem.
        if (value >= highest_priority && value <= lowest_priority) {
            incoming.priority = value;
        }
    }
    const auto categories = categories_of(todo);
    if (!categories.empty()) {
        incoming.category = from_file_text(categories.front());
    }
    if (icalcomponent_get_first_property(todo, ICAL_DESCRIPTION_PROPERTY) != nullptr) {
        incoming.notes = notes_from_file(text_of(todo, ICAL_DESCRIPTION_PROPERTY));
    }
    if (icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY) != nullptr) {
        if (const auto due = property_day(todo, ICAL_DUE_PROPERTY, zones)) {
            incoming.due = due;
        } else {
            problem = "DUE is not a date from 1980 to 2079";
        }
    }
    // A rule refused is a problem, the other fields still read: a sync
    // keeps the task and leaves the rule to the item.
    VtodoRepeat repeat;
    if (auto refused = read_vtodo_repeat(todo, repeat)) {
        // An earlier problem with DUE keeps its place as the answer. The repeat fields of
        // `incoming` are set only when the rule was accepted.
        problem = problem ? problem : refused;
    } else {
        incoming.repeat = repeat.rrule;
        incoming.repeat_after_done = repeat.after_done;
        incoming.series_uid = repeat.series_uid;
    }
    // A DUE that is there but unreadable has already set `problem`, so DTSTART does not quietly
    // take its place.
    if (!repeat.rrule.empty() && !incoming.due && !problem) {
        // The rule counts from DTSTART, which then stands for the due date.
        incoming.due = property_day(todo, ICAL_DTSTART_PROPERTY, zones);
        if (!incoming.due) {
            problem = "RRULE without a DUE or DTSTART date from 1980 to 2079 to count from";
        }
    }
    if (!incoming.due &&
        icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
        // An occurrence of a series is due on the day it stands for.
        incoming.due = property_day(todo, ICAL_RECURRENCEID_PROPERTY, zones);
    }
    const icalproperty_status status = icalcomponent_get_status(todo);
    const bool finished = status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED;
    if (icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr) {
        const auto done = property_day(todo, ICAL_COMPLETED_PROPERTY, zones);
        if (!done && !problem) {
            problem = "COMPLETED is not a date from 1980 to 2079";
        }
        if (done) {
            // STATUS outranks COMPLETED: an item that says NEEDS-ACTION or IN-PROCESS is read as
            // open even with a completion date. Without any status, the date alone makes it done.
            incoming.done = status == ICAL_STATUS_NONE || finished ? done : std::nullopt;
        }
    } else if (finished) {
        // Finished without saying when: the last change stands in.
        auto done = property_day(todo, ICAL_LASTMODIFIED_PROPERTY, zones);
        if (!done) {
            done = property_day(todo, ICAL_DTSTAMP_PROPERTY, zones);
        }
        if (done) {
            incoming.done = done;
        } else if (!problem) {
            problem = "STATUS:COMPLETED without the date it was completed";
        }
    } else {
        incoming.done = std::optional<Date>();
    }
    if (icalproperty* sequence = icalcomponent_get_first_property(todo, ICAL_SEQUENCE_PROPERTY)) {
        incoming.sequence = icalproperty_get_sequence(sequence);
    }
    if (icalproperty* changed =
            icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY)) {
        incoming.changed = seconds_of(changed);
    }
    if (icalproperty* created = icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY)) {
        incoming.created = seconds_of(created);
    }
    // The check of the whole task runs only when no single field was refused, so the more specific
    // message is the one returned.
    return problem ? problem : refusal_of(incoming);
}

void write_vtodo_fields(icalcomponent* todo, const OutgoingTask& outgoing, std::int64_t now,
                        const TimeZones& zones) {
    const Task& task = outgoing.task;
    // A UID already in the item is left alone: the identity made by task_uid_of may carry a "#"
    // and the RECURRENCE-ID, which do not belong in the property.
    if (icalcomponent_get_first_property(todo, ICAL_UID_PROPERTY) == nullptr &&
        !outgoing.uid.empty()) {
        icalcomponent_add_property(todo, icalproperty_new_uid(std::string(outgoing.uid).c_str()));
    }
    replace(todo, icalproperty_new_dtstamp(utc_time(now)));
    replace(todo, icalproperty_new_sequence(static_cast<int>(outgoing.sequence)));
    // 0 stands for a time that is not known; whatever LAST-MODIFIED the item has then stays.
    if (task.changed != 0) {
        replace(todo, icalproperty_new_lastmodified(utc_time(task.changed)));
    }
    // The creation time of an item does not change, so a CREATED already there is kept even if the
    // task has another.
    if (task.created != 0 &&
        icalcomponent_get_first_property(todo, ICAL_CREATED_PROPERTY) == nullptr) {
        icalcomponent_add_property(todo, icalproperty_new_created(utc_time(task.created)));
    }
    // Text the task file holds as it came is written as it came: the
    // original's characters stay.
    if (from_file_text(text_of(todo, ICAL_SUMMARY_PROPERTY)) != task.text ||
        icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY) == nullptr) {
        // A missing SUMMARY is tested for separately because text_of reads it as empty, which
        // would match a task with empty text and leave the item without one.
        replace(todo, icalproperty_new_summary(task.text.c_str()));
    }
    icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY);
    if (priority == nullptr || icalproperty_get_priority(priority) != task.priority) {
        // An unset priority (none or 0) that reads as the default stays unset.
        const bool unset = priority == nullptr || icalproperty_get_priority(priority) == 0;
        // Takes three things together: an original item, no real priority in it, and a task at the
        // default. A file with PRIORITY:0 and a task at 5 is left alone; the same file with a task
        // at 3 gets PRIORITY:3, and a new item has its priority written even at the default.
        if (!(unset && task.priority == default_priority && !outgoing.original.empty())) {
            replace(todo, icalproperty_new_priority(task.priority));
        }
    }
    write_categories(todo, task.category);
    write_due(todo, task.due, zones);
    // The rule is passed without a date, so write_due goes first and the item already holds the
    // new DUE when the rule is written.
    write_vtodo_repeat(todo,
                       {task.repeat, task.repeat_after_done, std::string(outgoing.series_uid)});
    write_status(todo, task.done, zones);
    write_notes(todo, std::string(outgoing.notes));
}

void write_changed_fields(icalcomponent* todo, const TaskFieldsOfVtodo& from,
                          const TaskFieldsOfVtodo& to, const TimeZones& zones) {
    // The two states are compared with each other, not with the item, so a field that is equal in
    // both keeps whatever the item has, even if that differs. DTSTAMP, SEQUENCE and LAST-MODIFIED
    // are not touched here.
    if (from.text != to.text) {
        replace(todo, icalproperty_new_summary(to.text.c_str()));
    }
    if (from.priority != to.priority) {
        replace(todo, icalproperty_new_priority(to.priority));
    }
    if (from.category != to.category) {
        write_categories(todo, to.category);
    }
    if (from.due != to.due) {
        write_due(todo, to.due, zones);
    }
    // The rule stands on the due date: a new one moves DTSTART with it.
    if (from.repeat != to.repeat || from.repeat_after_done != to.repeat_after_done ||
        (!to.repeat.empty() && from.due != to.due) || from.series_uid != to.series_uid) {
        write_vtodo_repeat(todo, {to.repeat, to.repeat_after_done, to.series_uid});
    }
    if (from.done != to.done) {
        write_status(todo, to.done, zones);
    }
    if (from.notes != to.notes) {
        write_notes(todo, to.notes);
    }
}

std::string ical_utc_time(std::int64_t seconds) {
    return compact_utc_timestamp(seconds);
}

namespace {

// A content line: the name (with its parameters), the value, each line
// folded before 75 octets without cutting a character in two.
class ContentLines {
public:
    explicit ContentLines(std::string& out) : out_(out) {}

    void add(std::string_view name, std::string_view value, bool text) {
        // `start_` is where the current physical line begins in `out_`, so out_.size() - start_ is
        // its length so far. `out_` may already hold other text.
        start_ = out_.size();
        out_ += name;
        out_ += ':';
        // Each round copies a run of plain bytes and then handles one byte that needs care.
        // "SUMMARY:" takes 8 octets, so 100 plain letters go in as 67 on the first line and 33 on
        // the next, after its leading space.
        for (std::size_t at = 0; at < value.size();) {
            // A run of plain ASCII goes in a piece at a time, as much as the
            // line has room for.
            std::size_t end = at;
            while (end < value.size() && plain(value[end], text)) {
                ++end;
            }
            while (at < end) {
                // Folding a full line first keeps the room computed below at one octet or more;
                // with no room the piece would be empty and the loop would not advance.
                if (out_.size() - start_ >= 75) {
                    out_ += "\r\n ";
                    // The new line starts at the space, not after it, because the space counts
                    // towards the 75 octets.
                    start_ = out_.size() - 1;
                }
                const std::size_t piece = std::min(end - at, 75 - (out_.size() - start_));
                out_.append(value.substr(at, piece));
                at += piece;
            }
            if (at == value.size()) {
                break;
            }
            const char byte = value[at++];
            if (text && (byte == '\\' || byte == ';' || byte == ',')) {
                // The backslash and its character are put separately, so a fold may fall between
                // them. That is harmless, as a reader joins folded lines before it resolves
                // escapes.
                put('\\');
                put(byte);
            } else if (text && byte == '\n') {
                put('\\');
                put('n');
            } else {
                put(byte);
            }
        }
        out_ += "\r\n";
    }

private:
    // An ASCII byte that goes in as it is.
    static bool plain(char byte, bool text) {
        static constexpr auto escaped_in_text = [] {
            std::array<bool, 128> escaped{};
            for (const char special : {'\\', ';', ',', '\n'}) {
                escaped[static_cast<std::size_t>(special)] = true;
            }
            return escaped;
        }();
        const auto value = static_cast<unsigned char>(byte);
        // The range test has to come first: the table has 128 entries, and a byte of 0x80 or more
        // would index past its end.
        return value < 0x80 && !(text && escaped_in_text[value]);
    }

    void put(char byte) {
        const auto lead = static_cast<unsigned char>(byte);
        // The first byte of a UTF-8 character tells its length, so the fold is decided before any
        // of it is written. With 74 octets on the line, a two-byte letter would make 76 and moves
        // to the next line; with 73 it just fits.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const bool continues = (lead & 0xC0) == 0x80;
        // Continuation bytes never start a new line; room for them was counted at their first
        // byte.
        if (!continues && out_.size() - start_ + length > 75) {
            out_ += "\r\n ";
            start_ = out_.size() - 1;
        }
        out_ += byte;
    }

    std::string& out_;
    std::size_t start_ = 0;
};

std::string basic_date(Date day) {
    // Room for three ints of any value, 11 characters each at most, though a normal date takes
    // only eight, as in 20240105.
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
    return text;
}

}  // namespace

// Appends to `out`, so several items can be written one after another. `dtstamp` goes in unescaped
// and must already be a formatted iCalendar time.
void append_new_vtodo(std::string& out, const OutgoingTask& outgoing, std::string_view dtstamp) {
    const Task& task = outgoing.task;
    ContentLines lines(out);
    out += "BEGIN:VTODO\r\n";
    if (!outgoing.uid.empty()) {
        lines.add("UID", outgoing.uid, true);
    }
    lines.add("DTSTAMP", dtstamp, false);
    lines.add("SEQUENCE", std::to_string(outgoing.sequence), false);
    if (task.changed != 0) {
        lines.add("LAST-MODIFIED", ical_utc_time(task.changed), false);
    }
    if (task.created != 0) {
        lines.add("CREATED", ical_utc_time(task.created), false);
    }
    lines.add("SUMMARY", task.text, true);
    lines.add("PRIORITY", std::to_string(task.priority), false);
    if (!task.category.empty()) {
        lines.add("CATEGORIES", task.category, true);
    }
    if (task.due) {
        // DUE is a date with a time unless the parameter says otherwise, so VALUE=DATE is needed
        // for a bare day.
        lines.add("DUE;VALUE=DATE", basic_date(*task.due), false);
    }
    if (task.done) {
        lines.add("STATUS", "COMPLETED", false);
        // Noon lies far from both ends of the day, so the UTC time still reads back as the same
        // local day after a moderate change of zone.
        lines.add("COMPLETED", ical_utc_time(local_noon(*task.done)), false);
    }
    if (!outgoing.notes.empty()) {
        lines.add("DESCRIPTION", outgoing.notes, true);
    }
    out += "END:VTODO\r\n";
}

// Gives the component's own names first, then those of nested components. A zone used by several
// properties appears once for each.
std::vector<std::string> zones_named_in(icalcomponent* component) {
    std::vector<std::string> names;
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
         property != nullptr;
         property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        if (const char* tzid = tzid_of(property)) {
            names.emplace_back(tzid);
        }
    }
    for (icalcomponent* inner = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         inner != nullptr;
         inner = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        // The recursion can run inside this loop because libical keeps the iteration position in
        // each component, so walking the inner one does not disturb the outer.
        for (auto& name : zones_named_in(inner)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace tracker
