#include <gtest/gtest.h>

#include "model/TModelResults.h"

using namespace ternwick;

namespace {

TEST(TModelResultsTest, SimulatedAtReadsAsMonthDayYearOrNotAtAll) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"6/19/2013 08:44:31", "2013-06-19T08:44:31"},
      {"12/16/2026 9:41:07", "2026-12-16T09:41:07"},
      {"  1/2/2003 4:05  ", "2003-01-02T04:05:00"},
      {"2/29/2024 23:59:59", "2024-02-29T23:59:59"},
      {"3/4/2015 12:30:00 AM", "2015-03-04T00:30:00"},
      {"3/4/2015 12:30:00 PM", "2015-03-04T12:30:00"},
      {"3/4/2015 1:30:00 pm", "2015-03-04T13:30:00"},
      // Not a date and time of that form: no reading at all, never a guess.
      {"", ""},
      {"2/29/2023 10:00:00", ""},   // no such day
      {"13/1/2013 10:00:00", ""},   // month/day/year, not day/month/year
      {"6/19/2013", ""},            // no time
      {"2013-06-19 08:44:31", ""},  // another form
      {"6/19/2013 24:00:00", ""},
      {"6/19/2013 13:00:00 PM", ""},
      {"6/19/2013 08:44:31 x", ""},
      {"6/19/13 08:44:31", ""},
  };
  for (const Case& c : cases) {
    TModelResults results;
    results.simulatedAt = c.text;
    EXPECT_EQ(results.SimulatedAtIso(), c.want) << '"' << c.text << '"';
  }
}

}  // namespace
