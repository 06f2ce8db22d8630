#pragma once

// Small builders and readers shared by the library tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/TCentroids.h"
#include "model/TPatches.h"

namespace testmodels {

using namespace ternwick;

// Owns the points of a list that an operation returned, until the end of its scope.
class TOwnedPoints {
 public:
  explicit TOwnedPoints(std::vector<TPoint*> points) : points_(std::move(points)) {}
  TOwnedPoints(const TOwnedPoints&) = delete;
  TOwnedPoints& operator=(const TOwnedPoints&) = delete;
  ~TOwnedPoints() {
    for (TPoint* point : points_) std::unique_ptr<TPoint> destroy(point);
  }

  const std::vector<TPoint*>& Get() const { return points_; }

 private:
  std::vector<TPoint*> points_;
};

struct PatchData {
  std::string name;
  double x;
  double y;
  std::map<long, double> years;
};

inline std::unique_ptr<TPatches> MakePatches(const std::vector<PatchData>& list) {
  auto patches = std::make_unique<TPatches>();
  for (const PatchData& data : list) {
    auto patch = std::make_unique<TPatch>(data.name, "", data.x, data.y);
    for (const auto& entry : data.years) patch->SetYear(entry.first, entry.second);
    patches->AddPatch(patch.release());
  }
  return patches;
}

inline std::unique_ptr<TPatches> MakePatches(std::initializer_list<PatchData> list) {
  return MakePatches(std::vector<PatchData>(list));
}

struct YearPoint {
  long year;
  double x;
  double y;
};

inline std::unique_ptr<TCentroids> MakeSeries(std::initializer_list<YearPoint> points) {
  auto series = std::make_unique<TCentroids>("test");
  for (const YearPoint& p : points) series->SetCoords(p.year, new TPoint(p.x, p.y));
  return series;
}

// The series as year -> (x, y), read through its public operations.
inline std::map<long, std::pair<double, double>> Contents(const TCentroids* series) {
  std::map<long, std::pair<double, double>> contents;
  for (const long year : series->GetYearList()) {
    const std::unique_ptr<TPoint> point(series->GetCoords(year));
    contents[year] = {point->X(), point->Y()};
  }
  return contents;
}

using Contents_t = std::map<long, std::pair<double, double>>;

// Equal within a relative tolerance; NaN equals NaN, infinities must match exactly.
inline bool Same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

inline bool SameContents(const Contents_t& got, const Contents_t& want) {
  if (got.size() != want.size()) return false;
  for (const auto& entry : want) {
    const auto it = got.find(entry.first);
    if (it == got.end()) return false;
    if (!Same(it->second.first, entry.second.first) ||
        !Same(it->second.second, entry.second.second)) {
      return false;
    }
  }
  return true;
}

inline std::string Show(const Contents_t& contents) {
  std::string text;
  for (const auto& entry : contents) {
    text += std::to_string(entry.first) + ":(" + std::to_string(entry.second.first) + "," +
            std::to_string(entry.second.second) + ") ";
  }
  return text;
}

// Checks a series that an operation returned (and owns it): the toolkit's empty name
// and the expected points.
inline void ExpectSeries(TCentroids* returned, const Contents_t& want) {
  const std::unique_ptr<TCentroids> result(returned);
  EXPECT_EQ(result->GetName(), "");
  const Contents_t got = Contents(result.get());
  EXPECT_TRUE(SameContents(got, want)) << Show(got);
}

// The folder of the running test process's files: made on first use, removed with all
// it holds when the process ends, so that no test leaves files behind.
class TempFolder {
 public:
  static const std::string& Path() {
    static TempFolder folder;
    return folder.path_;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

 private:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "ternwick_tests_XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  std::string path_;
};

// A fresh file path for the running test, in the process's TempFolder. The path carries
// the test's name and a counter.
inline std::string TempPath(const std::string& suffix) {
  static int counter = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return TempFolder::Path() + "ternwick_" + test->test_suite_name() + "_" + test->name() + "_" +
         std::to_string(++counter) + suffix;
}

}  // namespace testmodels
