/*
 * Maps a task's repeat to and from the properties of a libical VTODO. Reading takes the rule from
 * RRULE or, when there is none and the component is completed, looks for what ties it to its
 * series. Writing compares what stands there with the wanted repeat and replaces what differs.
 * Both ways share the helpers that find the X property, the SIBLING relation and the rule's
 * canonical text. DUE has to be in place before a write, since DTSTART is copied from it.
 */
#include "tracker/exchange/vtodo_repeat.h"

#include <cstdlib>
#include <memory>

#include "tracker/repeat/repeat_rule.h"

namespace tracker {

namespace {

constexpr std::string_view repeat_from_name = "X-TASKWRIGHT-REPEAT-FROM";
constexpr std::string_view from_completion = "COMPLETION";

// libical files every X- property under one kind, so only the name tells this one from those of
// other programs.
icalproperty* repeat_from(icalcomponent* todo) {
    for (icalproperty* property = icalcomponent_get_first_property(todo, ICAL_X_PROPERTY);
         property != nullptr; property = icalcomponent_get_next_property(todo, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(property);
        if (name != nullptr && repeat_from_name == name) {
            return property;
        }
    }
    return nullptr;
}

// Starts over from the first property each time, because the one just found is gone. Removing only
// detaches it and leaves it to the caller, hence the free.
void remove_all(icalcomponent* todo, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

std::optional<std::string> rule_in(icalproperty* rrule) {
    icalrecurrencetype rule = icalproperty_get_rrule(rrule);
    // The _r form returns a heap string that the caller owns, so it is held with free() as its
    // deleter.
    const std::unique_ptr<char, decltype(&std::free)> text(icalrecurrencetype_as_string_r(&rule),
                                                           &std::free);
    return canonical_rrule(text ? text.get() : "");
}

icalproperty* sibling_relation(icalcomponent* todo) {
    for (icalproperty* related = icalcomponent_get_first_property(todo, ICAL_RELATEDTO_PROPERTY);
         related != nullptr;
         related = icalcomponent_get_next_property(todo, ICAL_RELATEDTO_PROPERTY)) {
        icalparameter* type = icalproperty_get_first_parameter(related, ICAL_RELTYPE_PARAMETER);
        // A RELATED-TO without RELTYPE means PARENT in iCalendar, so a missing parameter is no
        // match.
        if (type != nullptr && icalparameter_get_reltype(type) == ICAL_RELTYPE_SIBLING) {
            return related;
        }
    }
    return nullptr;
}

std::string tzid_of(icalproperty* property) {
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* value = tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
    return value != nullptr ? value : "";
}

// DTSTART on the due date, of DUE's kind (a date, or a time in its zone), as
// RFC 5545 asks of the two.
void start_on_due(icalcomponent* todo) {
    icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY);
    if (due == nullptr) {
        return;
    }
    const icaltimetype time = icalproperty_get_due(due);
    const std::string tzid = tzid_of(due);
    icalproperty* start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    // The kind and the TZID are compared besides the time, so a DTSTART that names another zone is
    // replaced too.
    if (start != nullptr && icaltime_compare(icalproperty_get_dtstart(start), time) == 0 &&
        icalproperty_get_dtstart(start).is_date == time.is_date && tzid_of(start) == tzid) {
        return;
    }
    remove_all(todo, ICAL_DTSTART_PROPERTY);
    icalproperty* written = icalproperty_new_dtstart(time);
    // The value holds only the clock digits; without its TZID a zoned time would read as a
    // floating one.
    if (!tzid.empty()) {
        icalproperty_add_parameter(written, icalparameter_new_tzid(tzid.c_str()));
    }
    icalcomponent_add_property(todo, written);
}

// A COMPLETED property is enough, whatever STATUS says.
bool is_completed(icalcomponent* todo) {
    const icalproperty_status status = icalcomponent_get_status(todo);
    return status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED ||
           icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
}

}  // namespace

std::optional<std::string> read_vtodo_repeat(icalcomponent* todo, VtodoRepeat& repeat) {
    repeat = {};
    // A component with a rule is the repeating task itself, so its series is not looked for. A
    // refused rule leaves `repeat` at its defaults.
    if (icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY)) {
        const auto rule = rule_in(rrule);
        if (!rule) {
            return "RRULE is not a rule of days";
        }
        repeat.rrule = *rule;
        icalproperty* from = repeat_from(todo);
        const char* value = from != nullptr ? icalproperty_get_x(from) : nullptr;
        repeat.after_done = value != nullptr && from_completion == value;
        return std::nullopt;
    }
    if (!is_completed(todo)) {
        return std::nullopt;
    }
    // An override shares the UID of its series, so its own UID is the answer; this goes before any
    // RELATED-TO.
    if (icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
        const char* uid = icalcomponent_get_uid(todo);
        repeat.series_uid = uid != nullptr ? uid : "";
    } else if (icalproperty* related = sibling_relation(todo)) {
        const char* uid = icalproperty_get_relatedto(related);
        repeat.series_uid = uid != nullptr ? uid : "";
    }
    return std::nullopt;
}

void write_vtodo_repeat(icalcomponent* todo, const VtodoRepeat& repeat) {
    icalproperty* rrule = icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY);
    icalproperty* from = repeat_from(todo);
    if (repeat.rrule.empty()) {
        remove_all(todo, ICAL_RRULE_PROPERTY);
        if (from != nullptr) {
            icalcomponent_remove_property(todo, from);
            icalproperty_free(from);
        }
    } else {
        // Done even when the rule is unchanged: a moved due date has to move the day the rule
        // counts from.
        start_on_due(todo);
        // Canonical texts are compared, so a rule merely spelled differently stays as it came. One
        // that cannot be read gives nullopt, which equals no string, and is replaced.
        if (rrule == nullptr || rule_in(rrule) != repeat.rrule) {
            remove_all(todo, ICAL_RRULE_PROPERTY);
            if (icalproperty* written =
                    icalproperty_new_from_string(("RRULE:" + repeat.rrule).c_str())) {
                icalcomponent_add_property(todo, written);
            }
        }
        if (repeat.after_done && from == nullptr) {
            icalproperty* written = icalproperty_new_x(std::string(from_completion).c_str());
            icalproperty_set_x_name(written, std::string(repeat_from_name).c_str());
            icalcomponent_add_property(todo, written);
        } else if (!repeat.after_done && from != nullptr) {
            icalcomponent_remove_property(todo, from);
            icalproperty_free(from);
        }
    }
    // A finished occurrence names its series, unless it stands under the
    // series' own UID as a calendar program wrote it.
    if (repeat.series_uid.empty() ||
        icalcomponent_get_first_property(todo, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
        return;
    }
    icalproperty* related = sibling_relation(todo);
    const char* named = related != nullptr ? icalproperty_get_relatedto(related) : nullptr;
    if (named != nullptr && repeat.series_uid == named) {
        return;
    }
    // Only the SIBLING relation found is replaced; a PARENT or CHILD relation stays.
    if (related != nullptr) {
        icalcomponent_remove_property(todo, related);
        icalproperty_free(related);
    }
    related = icalproperty_new_relatedto(repeat.series_uid.c_str());
    icalproperty_add_parameter(related, icalparameter_new_reltype(ICAL_RELTYPE_SIBLING));
    icalcomponent_add_property(todo, related);
}

}  // namespace tracker
