#include "tracker/repeat/occurrences.h"

#include <libical/ical.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tracker {

namespace {

// Enough for a daily rule across the whole range of dates a file holds.
constexpr int most_steps = 40000;

struct IteratorFree {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, IteratorFree>;

// A day as libical reads it from text: a date built field by field in a
// null time leads its iterator astray.
icaltimetype ical_date(Date date) {
    std::string text = to_iso(date);
    std::erase(text, '-');
    return icaltime_from_string(text.c_str());
}

// The rule's occurrences from `start` on, one at a time.
class Occurrences {
public:
    Occurrences(const RepeatRule& rule, Date start) {
        icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.rrule.c_str());
        if (rule.after_done && parsed.rscale == nullptr) {
            // "3 months after it is done" on the 30th of November is the end
            // of February, as the date fields' +3m is: a day the month lacks
            // falls back to its last (RFC 7529's SKIP=BACKWARD), where a
            // plain rule would pass the month over.
            parsed.rscale = strdup("GREGORIAN");
            parsed.skip = ICAL_SKIP_BACKWARD;
        }
        if (parsed.freq != ICAL_NO_RECURRENCE) {
            iterator_.reset(icalrecur_iterator_new(parsed, ical_date(start)));
        }
        std::free(parsed.rscale);
        icalerror_clear_errno();
    }

    std::optional<Date> next() {
        if (!iterator_ || steps_++ > most_steps) {
            return std::nullopt;
        }
        const icaltimetype time = icalrecur_iterator_next(iterator_.get());
        if (icaltime_is_null_time(time)) {
            return std::nullopt;
        }
        const Date date{time.year, time.month, time.day};
        return is_valid(date) ? std::optional(date) : std::nullopt;
    }

private:
    Iterator iterator_;
    int steps_ = 0;
};

}  // namespace

std::optional<Date> next_occurrence(const RepeatRule& rule, Date start, Date after) {
    Occurrences occurrences(rule, start);
    while (const auto date = occurrences.next()) {
        if (*date > after) {
            return date;
        }
    }
    return std::nullopt;
}

std::optional<Date> next_due(const RepeatRule& rule, Date due, Date done) {
    return rule.after_done ? next_occurrence(rule, done, done) : next_occurrence(rule, due, due);
}

std::vector<Date> occurrences_between(const RepeatRule& rule, Date due, Date first, Date last) {
    std::vector<Date> dates;
    if (rule.after_done) {
        if (due >= first && due <= last) {
            dates.push_back(due);
        }
        return dates;
    }
    if (due >= first && due <= last) {
        dates.push_back(due);
    }
    Occurrences occurrences(rule, due);
    while (const auto date = occurrences.next()) {
        if (*date > last) {
            break;
        }
        if (*date > due && *date >= first) {
            dates.push_back(*date);
        }
    }
    return dates;
}

RepeatRule rule_after_one(const RepeatRule& rule) {
    icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.rrule.c_str());
    icalerror_clear_errno();
    RepeatRule after = rule;
    if (parsed.freq != ICAL_NO_RECURRENCE && parsed.count > 1) {
        --parsed.count;
        char* written = icalrecurrencetype_as_string_r(&parsed);
        if (written != nullptr) {
            after.rrule = written;
            std::free(written);
        }
    }
    std::free(parsed.rscale);
    return after;
}

}  // namespace tracker
