// The times and identities every format writes, worked out without the C
// library's zone look-up on each task: the same answers as the C library
// gives, in zones whose days change at odd hours, by half hours, at
// midnight, or skip a day, before and after the zone changes.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tracker/exchange/task_fields.h"
#include "tracker/store/task_identity.h"

namespace {

using tracker::Date;

class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    std::optional<std::string> old_;
};

Date library_day(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&time, &parts);
    return Date{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::int64_t library_noon(Date day) {
    std::tm parts{};
    parts.tm_year = day.year - 1900;
    parts.tm_mon = day.month - 1;
    parts.tm_mday = day.day;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

TEST(ExchangeTimes, LocalDaysAndNoonsAgreeWithTheLibraryInEveryKindOfZone) {
    // Brazil changed its clocks at midnight; Samoa skipped 2011-12-30; Lord
    // Howe moves by half an hour; Newfoundland is off by half hours.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/Sao_Paulo", "Pacific/Apia",
                             "Australia/Lord_Howe", "America/St_Johns", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const ZoneForTest in_zone(zone);
        // Every 47 minutes and 11 seconds over forty years: each hour of the
        // day falls near every transition.
        for (std::int64_t seconds = 315'532'800; seconds < 1'577'836'800; seconds += 2'831) {
            ASSERT_EQ(tracker::local_day_of(seconds), library_day(seconds)) << seconds;
        }
        for (Date day{1980, 1, 1}; day <= Date{2079, 12, 31}; day = tracker::add_days(day, 1)) {
            ASSERT_EQ(tracker::local_noon(day), library_noon(day))
                << day.year << "-" << day.month << "-" << day.day;
            if (day == Date{2079, 12, 31}) {
                break;
            }
        }
    }
}

TEST(ExchangeTimes, UtcTimesInBothForms) {
    EXPECT_EQ(tracker::utc_timestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(tracker::utc_timestamp(1'797'543'987), "2026-12-17T21:46:27Z");
    EXPECT_EQ(tracker::utc_timestamp(951'782'400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(tracker::utc_timestamp(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(tracker::compact_utc_timestamp(1'797'543'987), "20261217T214627Z");
    EXPECT_EQ(tracker::compact_utc_timestamp(4'102'444'799), "20991231T235959Z");
    for (std::int64_t seconds = 315'532'800; seconds < 3'471'292'800; seconds += 86'413 * 7) {
        const auto back = tracker::from_utc_timestamp(tracker::utc_timestamp(seconds));
        ASSERT_EQ(back, seconds) << tracker::utc_timestamp(seconds);
    }
}

TEST(ExchangeTimes, MadeIdentitiesReadBackOnlyInTheFormWritten) {
    const std::string uid = tracker::made_uid(1234, 1'700'000'000);
    EXPECT_EQ(uid, "1234-1700000000@taskwright");
    const auto made = tracker::made_identity_in(uid);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, 1234);
    EXPECT_EQ(made->created, 1'700'000'000);
    const auto from_uuid = tracker::made_identity_in(tracker::made_uuid(1234, 1'700'000'000));
    ASSERT_TRUE(from_uuid);
    EXPECT_EQ(from_uuid->id, 1234);
    EXPECT_EQ(from_uuid->created, 1'700'000'000);
    for (const char* other :
         {"01234-1700000000@taskwright", "+1234-1700000000@taskwright",
          " 1234-1700000000@taskwright", "1234-1700000000@taskwrightx", "1234-@taskwright",
          "-1700000000@taskwright", "1234 1700000000@taskwright", "@taskwright",
          "1234-1700000000@Taskwright", "99999999999999999999-1@taskwright",
          "2f5e3a1c-0b7d-4c2e-9f1a-3b5c7d9e1f20", ""}) {
        EXPECT_FALSE(tracker::made_identity_in(other)) << other;
    }
}

}  // namespace
