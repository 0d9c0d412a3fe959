/*
 * Turns a compile-date text into a build number by matching the month name and reading the day and
 * year at fixed positions.
 */
#include "effects/services/build_number.h"

#include <cstdlib>
#include <cstring>

namespace tw {

int32_t BuildNumberFromDate(const char* date) {
  if (std::strlen(date) < 11) return 0;
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int32_t month = 0;
  for (int32_t m = 0; m < 12; ++m) {
    // A text with no matching month leaves month at 0. "Mar  5 2011" gives 11 * 10000 + 3 * 100 +
    // 5 = 110305.
    if (std::strncmp(date, kMonths + 3 * m, 3) == 0) month = m + 1;
  }
  const int32_t day = std::atoi(date + 4);
  const int32_t year = std::atoi(date + 7) % 100;
  return year * 10000 + month * 100 + day;
}

}  // namespace tw
