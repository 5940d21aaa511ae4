// Any text typed in the Repeat field, on any day and in any date format,
// gives either a reason or a rule whose short form reads back as the same
// rule, whose words are said, and whose next dates lie ahead in the range.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tracker/repeat/occurrences.h"
#include "tracker/repeat/repeat_rule.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tracker;
    FuzzedDataProvider input(data, size);
    const Date today = add_days(
        first_date, input.ConsumeIntegralInRange<int>(0, days_between(first_date, last_date)));
    const Date due = add_days(today, input.ConsumeIntegralInRange<int>(-400, 400));
    const auto format = input.PickValueInArray(
        {DateFormat::month_day_year, DateFormat::day_month_year, DateFormat::iso});
    const std::string text = input.ConsumeRemainingBytesAsString();

    const RepeatReading reading = read_repeat(text, today, format);
    check(reading.rule.has_value() != !reading.message.empty());
    if (!reading.rule) {
        return 0;
    }
    const RepeatRule& rule = *reading.rule;
    check(read_repeat(repeat_short_form(rule, format), today, format).rule == rule);
    check(!repeat_in_words(rule, format).empty());
    if (const auto next = next_due(rule, due, today)) {
        check(is_valid(*next));
        check(*next > (rule.after_done ? today : due));
    }
    for (const Date day : occurrences_between(rule, due, today, add_days(today, 40))) {
        check(is_valid(day) && day >= today && day <= add_days(today, 40));
    }
    return 0;
}
