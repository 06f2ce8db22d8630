#pragma once

#include <string>
#include <vector>

#include "analysis/TCentroidTools.h"

namespace ternwick {

// The order of the rows of patch tables: by the patch's place in the file's patch list
// (its index; patches without one follow, by name) or by name, byte by byte.
enum class TPatchOrder { kName, kIndex };

// What shapes the range tables, shared by TernwickRange and the R and Python packages.
// Each setter checks its value and throws TArgumentError naming `label` (the
// command-line option or the function argument that gave it).
// How each centroid series is smoothed: not, by a running median or mean over `window`
// years, or exponentially with weight `alpha`.
enum class TSmoothing { kNone, kMedian, kMean, kExponential };

// The unit of a cell size: "km" or "m".
enum class TUnit { kKilometre, kMetre };

struct TRangeSettings {
  long startYear = 1;
  // False when the caller gave no start year, which only tables without years allow
  // (TRangeTables::StartYearOptional): the about record of a file with results then throws.
  bool startYearGiven = true;
  double proportion = 0.1;
  Axis axis = Axis::Y;
  std::string smooth = "none";  // as given, in lower case, for the tables' settings
  TSmoothing smoothing = TSmoothing::kNone;
  long window = 0;
  double alpha = 0;
  bool clean = false;
  long cleanRun = 0;
  bool scaled = false;  // a cell size was given
  double cellSize = 1;  // the size of one map unit in `unit`
  TUnit unit = TUnit::kKilometre;
  double occupiedAbove = 0;
  bool yUp = false;
  TPatchOrder order = TPatchOrder::kIndex;
  // Refuse a pipe or device at once rather than wait on it: many files, the packages.
  bool regularFilesOnly = false;
  // The thresholds of the risk curves, in ascending order, each once; empty: 101 from 0 to the largest
  // maximum of the replications.
  std::vector<double> thresholds;
  // The side of an AOO cell in the output unit; 0: 2 km (2000 m) with a cell size, and
  // no AOO without one.
  double aooCell = 0;
  // The quantiles of the quantile edges, each above 0 and below 1, distinct.
  std::vector<double> quantiles = {0.05, 0.5, 0.95};
  // The bearing of the along_qNN columns, in degrees; none when `hasAlong` is false.
  bool hasAlong = false;
  double along = 0;
  // The red-list threat: the generation time in years (`generationAuto`: the first stage
  // matrix's), the share of the total that is mature, and the years of a time step (0:
  // the file's own, which must be in years). The labels name the options in messages
  // about a file (the packages set their argument names).
  // By default the first stage matrix's, falling back to 0 (fixed years) with a note when
  // it has none; `generationGiven` once an option or argument set it.
  double generationTime = 0;
  bool generationAuto = true;
  bool generationGiven = false;
  double matureShare = 1;
  double yearsPerStep = 0;
  std::string generationLabel = "--generation-time";
  std::string yearsPerStepLabel = "--years-per-step";

  // Above 0 and at most 1.
  void SetProportion(double value, const std::string& label);
  // "X" or "Y", either case.
  void SetAxis(const std::string& text, const std::string& label);
  // "none", "median:N", "mean:N" (N at least 1) or "exp:A" (A from 0 to 1).
  void SetSmoothing(const std::string& text, const std::string& label);
  // Drop patches without `run` adjacent recorded years of nonzero population; 0 or more.
  void SetClean(long run, const std::string& label);
  // Above 0; every coordinate is scaled by it and areas by its square.
  void SetCellSize(double size, const std::string& label);
  // "km" or "m" for `unit`, as the tables and pictures write it.
  const char* UnitName() const { return unit == TUnit::kMetre ? "m" : "km"; }
  // "m" or "km", either case.
  void SetUnit(const std::string& text, const std::string& label);
  // Any finite number.
  void SetOccupiedAbove(double value, const std::string& label);
  // "index" or "name", either case.
  void SetOrder(const std::string& text, const std::string& label);
  // Above 0 and finite.
  void SetAooCell(double size, const std::string& label);
  // The AOO cell in use: `aooCell`, else 2 km (2000 m) with a cell size, else 0 (none).
  double AooCell() const;
  // Numbers above 0 and below 1, at least one, none twice: "0.05,0.5,0.95".
  void SetQuantiles(const std::string& text, const std::string& label);
  void SetQuantiles(const std::vector<double>& values, const std::string& label);
  // The same, quoting `given` in its messages.
  void SetQuantiles(const std::vector<double>& values, const std::string& label,
                    const std::string& given);
  // Any finite number of degrees.
  void SetAlong(double degrees, const std::string& label);
  // The digits of `q` after "0." in its shortest form, at least two: 0.05 gives "05",
  // 0.5 gives "50", 0.025 gives "025".
  static std::string QuantileDigits(double q);
  // Finite numbers separated by commas ("0,50,100"), at least one.
  void SetThresholds(const std::string& text, const std::string& label);
  // At least one, each finite.
  void SetThresholds(const std::vector<double>& values, const std::string& label);

  // "auto", or a number of years, 0 or more.
  void SetGenerationTime(const std::string& text, const std::string& label);
  void SetGenerationTime(double years, const std::string& label);
  // Above 0 and at most 1.
  void SetMatureShare(double share, const std::string& label);
  // Above 0 and finite.
  void SetYearsPerStep(double years, const std::string& label);

  // `text` as a whole number (Number = long) or a finite number (Number = double): the
  // whole text, an optional leading '+'. Throws TArgumentError("<label> needs a
  // number, not '<text>'").
  template <typename Number>
  static Number ParseNumber(const std::string& label, const std::string& text);
  // `text` as finite numbers separated by commas, each read as ParseNumber<double> reads
  // one (spaces around them allowed). Throws TArgumentError as ParseNumber does.
  static std::vector<double> ParseNumbers(const std::string& label, const std::string& text);
};

}  // namespace ternwick
