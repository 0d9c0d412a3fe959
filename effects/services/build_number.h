// The build number of the library's version line, from its compile date.
#pragma once
#include <cstdint>

namespace tw {

// `date` in the compiler's form "Mmm dd yyyy" (day padded with a space):
// (last two digits of the year) * 10000 + month * 100 + day; 0 when the text is
// shorter than 11 characters. "Nov 24 2008" gives 81124.
int32_t BuildNumberFromDate(const char* date);

}  // namespace tw
