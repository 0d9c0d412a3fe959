/*
 * Checks that a "Mmm dd yyyy" date string becomes a number made of the year's last two digits, the
 * month and the day. For example "Nov 24 2008" gives 08 11 24, which is 81124, and "Feb 29 2000"
 * gives 00 02 29, which is 229.
 */
#include "effects/services/build_number.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(BuildNumber, WorkedDates) {
  const struct {
    const char* date;
    int32_t build;
  } cases[] = {
      {"Nov 24 2008", 81124},  {"Jan  5 2009", 90105}, {"Dec 31 1999", 991231}, {"Feb 29 2000", 229},
      {"Jul  4 2026", 260704}, {"Oct 10 2010", 101010}, {"Mar  1 2021", 210301},
      // Shorter than the compiler's form: no build number.
      {"Nov 24 08", 0},        {"", 0},
  };
  // Strings shorter than the full form, including an empty one, give 0.
  for (const auto& c : cases) EXPECT_EQ(BuildNumberFromDate(c.date), c.build) << '"' << c.date << '"';
}

TEST(BuildNumber, EveryMonthAbbreviation) {
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    const std::string date = std::string(months[m]) + " 15 2011";
    // For 2011 the number is 110000 + month × 100 + 15; for example "May 15 2011" gives 110515.
    EXPECT_EQ(BuildNumberFromDate(date.c_str()), 110000 + (m + 1) * 100 + 15) << date;
  }
}

}  // namespace
}  // namespace tw
