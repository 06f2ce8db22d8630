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

// The lines of "Average stage abundances" stand for every time step of a run of up to 50
// steps, and for steps 2, 4, 6, ... of a longer one, which has half as many lines; any
// other count of lines has no known steps.
TEST(TModelResultsTest, StageAverageStepFollowsTheProgramsRule) {
  struct Case {
    const char* name;
    long timeSteps;
    long lines;
    long line;
    long want;
  };
  const Case cases[] = {
      {"every step of 10", 10, 10, 0, 1},       {"last of 10", 10, 10, 9, 10},
      {"every step of 50", 50, 50, 49, 50},     {"every second of 60", 60, 30, 0, 2},
      {"last of 60", 60, 30, 29, 60},           {"every second of 55", 55, 27, 26, 54},
      {"half of a short run", 40, 20, 0, 0},    {"another count", 100, 40, 0, 0},
      {"past the lines", 10, 10, 10, 0},        {"before the lines", 10, 10, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModelResults results;
    results.timeSteps = c.timeSteps;
    results.stageAverages.steps = c.lines;
    EXPECT_EQ(results.StageAverageStep(c.line), c.want);
  }
}
