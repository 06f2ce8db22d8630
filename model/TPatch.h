#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/TPatchStatistics.h"
#include "model/TPoint.h"

namespace ternwick {

// One habitat patch: its name, a free-form note, its location and its population in
// every year that has one. The patch owns its point (held inside the patch); a
// collection (TPatches) owns the patches stored in it. A patch is kept small (about 100
// bytes besides its populations), since models hold up to millions of them.
class TPatch {
 public:
  TPatch(std::string name, std::string note, double x, double y);
  TPatch(const TPatch&) = delete;
  TPatch& operator=(const TPatch&) = delete;

  const std::string& GetName() const { return name_; }
  const std::string& GetNote() const;

  bool HasYear(long year) const { return FindYear(year) != nullptr; }

  // The one rule of occupation: a population above the threshold, 0 unless a caller
  // sets another (not equal to it, not below it, not NaN).
  static bool IsOccupying(double population, double threshold = 0) {
    return population > threshold;
  }

  // True when the patch holds a population for `year` and it occupies the patch.
  bool IsOccupied(long year, double threshold = 0) const {
    const double* population = FindYear(year);
    return population != nullptr && IsOccupying(*population, threshold);
  }

  // Moves the patch's point to (x, y), for a change of map units.
  void MoveTo(double x, double y) { point_ = TPoint(x, y); }

  // Stores `population` for `year`, replacing an earlier value for that year.
  void SetYear(long year, double population);

  // The sd, minimum and maximum of `year` across replications, as the model file gives
  // them beside the mean (the population); NaN for each one it does not give, all NaN
  // for a patch or year without them.
  TYearStatistics GetStatistics(long year) const;
  // The statistics of the `count` years from `firstYear` on, into the three arrays, as
  // GetStatistics gives them year by year.
  void CopyStatistics(long firstYear, size_t count, double* sd, double* min, double* max) const;

  // Adopts `statistics` as the patch's statistics (null removes them).
  void SetStatistics(std::unique_ptr<TPatchStatistics> statistics);

  // The patch's number in its model file's patch list (its "Pop. N" block), 0 when it
  // has none.
  long GetIndex() const { return index_; }
  void SetIndex(long index) { index_ = index; }

  // Makes room for `count` years in all, so that storing them allocates once. Changes
  // nothing else; a count at or below the years stored does nothing.
  void ReserveYears(long count);

  // The population of `year`. Throws std::runtime_error("Year does not exist") when the
  // patch holds no population for that year.
  double GetYear(long year) const;

  // The population of `year`, or null when the patch holds none. The pointer stays valid
  // until the next SetYear.
  const double* FindYear(long year) const;

  // Smallest and largest year stored. A patch without years reports the largest `long`
  // as its first year and the smallest `long` as its last, so it never widens a span.
  long GetMinYear() const;
  long GetMaxYear() const;

  double GetX() const { return point_.X(); }
  double GetY() const { return point_.Y(); }
  // The patch's own point, borrowed; it lives as long as the patch.
  const TPoint* GetPoint() const { return &point_; }

  // The populations of the stored years, in the order of GetYearList; valid until the
  // next SetYear.
  const double* GetPopulations() const { return pops_.data(); }

  // Number of years stored.
  long GetNumYears() const { return static_cast<long>(pops_.size()); }

  // The stored years, ascending, each once; empty for a patch without years.
  std::vector<long> GetYearList() const;

  // New patch with this name, note and location and no years. Caller owns it.
  TPatch* ShallowClone() const;

  // Stores every year and population of this patch into `target` (borrowed) with
  // SetYear: years the target already holds take this patch's value, its other years
  // stay. The target's name, note and point are not touched.
  // Throws std::invalid_argument for a null target.
  void DeepClone(TPatch* target) const;

  // New patch with this name, note, location and every year. Caller owns it.
  TPatch* Clone() const;

 private:
  // What few patches carry: a note, years that do not run unbroken, statistics.
  struct Extra {
    std::string note;
    std::vector<long> keys;  // the year of every entry; empty while the years run unbroken
    std::unique_ptr<TPatchStatistics> statistics;
  };

  bool IsContiguous() const { return !extra_ || extra_->keys.empty(); }
  Extra& GetExtra();
  void MakeSparse();

  std::string name_;
  // Populations in ascending order of year. While the years form one unbroken run, the
  // year of pops_[i] is first_ + i; otherwise extra_->keys holds the year of each.
  std::vector<double> pops_;
  long first_ = 0;
  std::unique_ptr<Extra> extra_;
  TPoint point_;
  long index_ = 0;
};

}  // namespace ternwick
