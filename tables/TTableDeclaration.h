#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "tables/TCell.h"
#include "tables/TRangeSettings.h"

namespace ternwick {

class TRowSink;

// Names a table of the catalog (TTableCatalog) by the name the faces know it by. The
// name is borrowed: a literal, or a declaration's own name (TTableCatalog::Named). The
// tables that the code itself names have constants; every other table is reached through
// its declaration.
class TRangeTable {
 public:
  constexpr explicit TRangeTable(std::string_view name) : name_(name) {}
  constexpr std::string_view Name() const { return name_; }
  friend constexpr bool operator==(TRangeTable a, TRangeTable b) { return a.name_ == b.name_; }
  friend constexpr bool operator!=(TRangeTable a, TRangeTable b) { return a.name_ != b.name_; }

  static const TRangeTable kMetrics;      // one row a year: totals, centroids, areas, movement
  static const TRangeTable kPatches;      // one row a year and patch, year first
  static const TRangeTable kLong;         // one row a patch and year, patch first
  static const TRangeTable kLongInputs;   // the long table with two of each patch's inputs
  static const TRangeTable kAbout;        // one record about the run
  static const TRangeTable kPatchList;    // one row a patch: its inputs, field by field
  static const TRangeTable kRisk;         // one row a threshold: the risk curves
  static const TRangeTable kThreat;       // one row a time step: the red-list criteria
  static const TRangeTable kStatus;       // one row a file: whether its results are whole
  static const TRangeTable kAcrossFiles;  // many files' tables summarised across the files

 private:
  std::string_view name_;
};

inline constexpr TRangeTable TRangeTable::kMetrics{"metrics"};
inline constexpr TRangeTable TRangeTable::kPatches{"patches"};
inline constexpr TRangeTable TRangeTable::kLong{"long"};
inline constexpr TRangeTable TRangeTable::kLongInputs{"long-inputs"};
inline constexpr TRangeTable TRangeTable::kAbout{"about"};
inline constexpr TRangeTable TRangeTable::kPatchList{"patch-list"};
inline constexpr TRangeTable TRangeTable::kRisk{"risk"};
inline constexpr TRangeTable TRangeTable::kThreat{"threat"};
inline constexpr TRangeTable TRangeTable::kStatus{"status"};
inline constexpr TRangeTable TRangeTable::kAcrossFiles{"across-files"};

// What the numbers of a column count or measure. Lengths are map units, or km or m
// when a cell size is given.
enum class TColumnUnit {
  kNone,
  kYear,
  kPatches,
  kIndividuals,
  kLength,
  kArea,      // length squared
  kSpeed,     // length per year
  kDegrees,   // clockwise from the top of the map
  kDateTime,  // a text column holding an ISO 8601 date and time
  kAsMetric,  // the unit of the metric the row summarises
  kTimeSteps,
  kShare,            // a share or similarity, from 0 to 1
  kCells,            // grid cells
  kRedListCategory,  // a text column of the categories none < VU < EN < CR (NA: not judged)
  kYears,            // a duration in years
};

// Whether a declared column is one column, or one per quantile of the settings (its
// name holds "NN", which becomes the quantile's digits: x_qNN gives x_q05).
enum class TColumnRepeat { kOnce, kPerQuantile, kPerQuantileAlong };

// One column: its name, how its cells are held, its unit and a one-line meaning.
struct TTableColumn {
  std::string name;
  TCell::Kind kind;  // kWhole, kNumber, kText or kLogical; number cells may be NaN
  TColumnUnit unit;
  std::string meaning;
  // A whole or text column whose cells may be missing (a number column marks them NaN).
  bool mayBeMissing = false;
  TColumnRepeat repeat = TColumnRepeat::kOnce;
};

// What a producer makes one file's rows from: what the loader read of `file`, the
// settings, and the table's columns as the settings make them (TRangeTables::ColumnsOf).
// Everything is borrowed for the call. Notes about the file go to `notes`.
struct TTableInput {
  const std::string& file;
  const TPatches* patches;
  const TModelResults& results;
  const TRangeSettings& settings;
  const std::vector<TTableColumn>& columns;
  std::ostream& notes;
};

// Makes the rows of one file's table for `sink`. Throws std::runtime_error (or a typed
// subclass) for what the file or the settings cannot give.
using TTableProducer = void (*)(const TTableInput& input, TRowSink& sink);

// What the loader must read of a file for a table.
struct TTableNeeds {
  // Made from a run's results: a file saved before it was run gives no rows and a note.
  // The tables of the inputs never note the absence of results, and read the inputs of a
  // run whose results are damaged (with a note).
  bool results = true;
  // Each patch's sd, minimum and maximum across replications.
  bool patchStatistics = false;
  // A file that fails to read as a model is the table's row (its fault kept), not an
  // error: the status table.
  bool faultsAsRows = false;
  // Whether a start year is needed only by a file with results, though the table has
  // years: the about record, whose years (first_vu_year, ...) only results give.
  bool startYearWithResultsOnly = false;
};

// One table: the name the faces know it by, what a row is, and its columns in order.
struct TTableDeclaration {
  std::string name;
  std::string meaning;
  std::vector<TTableColumn> columns;
  // One record a file that names its file itself: many files gain no leading "file"
  // column, and JSON writes each record as one object.
  bool record = false;
  // How many leading columns name a row (the year of the metrics): many files' rows are
  // matched by them when they are summarised across files, and the numbers of the other
  // columns are summarised.
  size_t keys = 0;
  // Whether many files' tables can be summarised across the files.
  bool summarised = false;
  // How the faces offer the table. `option`: the command line's option that asks for
  // it ("--risk"; empty for the metrics, which need none, and for tables the command
  // line does not write), with `help`, its line of the usage and the docs. `function`:
  // the R and Python packages' function ("mp_risk"; empty when they have none), with
  // `title`, its help's title, and `arguments`, the settings it takes beside the path,
  // threads and on_error, by their package names ("start_year", "thresholds", ...).
  std::string option{};
  std::string help{};
  std::string function{};
  std::string title{};
  std::vector<std::string> arguments{};
  // What makes its rows from one file (null for the across-files table, made from many
  // files' tables), and what the loader must read for it.
  TTableProducer producer = nullptr;
  TTableNeeds needs{};

  TRangeTable Table() const { return TRangeTable(name); }
  // Whether a column counts calendar years (their labels need a start year).
  bool HasYears() const;
};

}  // namespace ternwick
