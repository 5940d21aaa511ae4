// Any typed text, on any day of the range and in any format, gives either
// nothing or a date in the range that shows and reads back as itself; the
// day arithmetic the parser leans on agrees with itself.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tracker/dates/date.h"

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
    check(is_valid(today));
    const auto format = input.PickValueInArray(
        {DateFormat::month_day_year, DateFormat::day_month_year, DateFormat::iso});
    const int step = input.ConsumeIntegralInRange<int>(-40000, 40000);
    const std::string text = input.ConsumeRemainingBytesAsString();

    if (const auto parsed = parse_date(text, today, format)) {
        check(is_valid(*parsed));
        check(parse_date(format_date(*parsed, format), today, format) == parsed);
        check(from_iso(to_iso(*parsed)) == parsed);
    }
    check(parse_date(format_date(today, format), today, format) == today);
    check(!from_iso(text) || is_valid(*from_iso(text)));

    const Date moved = add_days(today, step);
    check(is_valid(moved));
    if (moved != first_date && moved != last_date) {
        check(days_between(today, moved) == step);
        check(weekday(moved) == ((weekday(today) + step) % 7 + 7) % 7);
    }
    check(is_valid(add_months(today, step)));
    return 0;
}
