/*
 * Checks the statistics TAcrossFiles gives for one list of values, then how rows from separate
 * collections meet under a key when merged. Both tests mix in NaN, which must lower the count
 * rather than spoil the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestModels.h"
#include "analysis/TAcrossFiles.h"

using namespace ternwick;

namespace {

TEST(TAcrossFilesTest, SummariesAsRComputesThem) {
  struct Case {
    const char* name;
    std::vector<double> values;
    size_t n;
    double mean, sd, min, q025, median, q975, max;
  };
  const double nan = std::nan("");
  // In the last case the squared deviations from the mean 4 sum to 36 + 9 + 1 + 4 = 50, divided by
  // n - 1 = 3. The 0.975 quantile lies at position 0.975 * 3 = 2.925 of the sorted values, so it
  // is 3 + 0.925 * 7 = 9.475. A single value has no sd.
  const Case cases[] = {
      {"none", {}, 0, nan, nan, nan, nan, nan, nan, nan},
      {"only missing", {nan, nan}, 0, nan, nan, nan, nan, nan, nan, nan},
      {"one", {4}, 1, 4, nan, 4, 4, 4, 4, 4},
      // quantile(c(1, 2, 3, 10), c(0.025, 0.5, 0.975)): 1.075, 2.5, 9.475
      {"four, missing passed over",
       {10, nan, 1, 3, 2},
       4,
       4,
       std::sqrt(50.0 / 3),
       1,
       1.075,
       2.5,
       9.475,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TAcrossFiles::Summary s = TAcrossFiles::Summarise(c.values);
    EXPECT_EQ(s.n, c.n);
    const double got[] = {s.mean, s.sd, s.min, s.q025, s.median, s.q975, s.max};
    // Both arrays keep the same order, so the k printed on failure tells which statistic differs.
    const double want[] = {c.mean, c.sd, c.min, c.q025, c.median, c.q975, c.max};
    for (size_t k = 0; k < 7; ++k)
      EXPECT_TRUE(testmodels::Same(got[k], want[k])) << k << ": " << got[k];
  }
}

// Rows are matched by key across files, keys in order (missing first), and each column
// counts only the files with a value there.
TEST(TAcrossFilesTest, RowsMeetByKey) {
  using Key = TAcrossFiles::Key;
  TAcrossFiles first, second;
  first.Add(Key{{false, 2001, ""}}, {1, 10});
  first.Add(Key{{false, 2000, ""}}, {2, std::nan("")});
  second.Add(Key{{false, 2000, ""}}, {4, 8});
  second.Add(Key{{true, 0, ""}}, {5, 5});
  // Year 2000 is in both: column 0 averages 2 and 4 to 3, while column 1 has only the 8, as its
  // other value is NaN.
  first.Merge(second);
  std::vector<std::string> seen;
  first.ForEach([&](const Key& key, size_t column, const TAcrossFiles::Summary& s) {
    seen.push_back((key[0].missing ? std::string("NA") : std::to_string(long(key[0].number))) +
                   "/" + std::to_string(column) + ": n=" + std::to_string(s.n) +
                   " mean=" + std::to_string(s.mean));
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"NA/0: n=1 mean=5.000000", "NA/1: n=1 mean=5.000000",
                                      "2000/0: n=2 mean=3.000000", "2000/1: n=1 mean=8.000000",
                                      "2001/0: n=1 mean=1.000000", "2001/1: n=1 mean=10.000000"}));
}

}  // namespace
