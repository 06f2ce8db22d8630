#pragma once

#include <string>
#include <vector>

#include "tables/TCell.h"

namespace ternwick {

// The tables Ternwick makes.
enum class TRangeTable {
  kMetrics,          // one row a year: totals, occupancy, centroids, areas and movement
  kPatches,          // one row a year and patch, year first (TernwickRange --patches)
  kLong,             // one row a patch and year, patch first, in patch order
  kTotals,           // one row a time step of the file's own totals and occupancy
  kAbout,            // one record about the run
  kPatchList,        // one row a patch: its name, index and coordinates
  kRisk,             // one row a threshold: the risk curves of the replications' extremes
  kQuasiExtinction,  // one row a line of "Time to cross": time to quasi-extinction
  kPatchSummary,     // one row a patch: local occupancy, local extinction, occupied years
  kSettings,         // one row a setting line (7 to 44) of a file in the program's layout
  kLongInputs,       // the long table with each patch's carrying capacity and abundance
  kAcrossFiles,      // one row a key and metric, summarised over many files' tables
  kReplications,     // one row a line of "Min.  Max.  Ter.": the replications' extremes
  kMatrices,         // one row an element of every matrix of the stage block
  kStages,           // one row a stage: its properties
  kPatchStages,      // one row a patch and stage: the initial abundance
  kMatrixSummary,    // one row a stage matrix: lambda, R0 and generation time
  kThreat,           // one row a time step: the red-list criteria A, C1 and E
  kStatus,           // one row a file: whether it holds results, and whether they are complete
  kFinalStages,      // one row a patch and stage: its abundance at the last time step
  kHarvest,          // the run's total harvest, then one row a yearly line of "Harvest"
  kStageAbundances,  // one row a patch, year and stage of "Average stage abundances"
  kStableStages,     // one row a stage matrix and stage: stable stage and reproductive value
  kElasticities,     // one row a stage matrix element: its sensitivity and elasticity
#ifdef TERNWICK_TOY_TABLE
  kToy,  // a test build's table (tests/toy): proves that a new table reaches every face
#endif
};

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
  kShare,  // a share or similarity, from 0 to 1
  kCells,  // grid cells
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

// One table: the name the faces know it by, what a row is, and its columns in order.
struct TTableDeclaration {
  TRangeTable table;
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
  // line does not write), with `help`, its line of the usage and the README. `function`:
  // the R and Python packages' function ("mp_risk"; empty when they have none), with
  // `title`, its help's title, and `arguments`, the settings it takes beside the path,
  // threads and on_error, by their package names ("start_year", "thresholds", ...).
  std::string option{};
  std::string help{};
  std::string function{};
  std::string title{};
  std::vector<std::string> arguments{};
};

// The declaration of every table, the one place that names their columns. The command
// line's headers, the packages' column types and every documented column list follow it.
class TTableCatalog {
 public:
  // Every table, in the order of TRangeTable.
  static const std::vector<TTableDeclaration>& All();
  static const TTableDeclaration& Of(TRangeTable table);
  // The table called `name`. Throws TArgumentError naming the tables for another name.
  static TRangeTable Named(const std::string& name);
  // "whole", "number", "text" or "logical"; "date-time" for a text column of unit
  // kDateTime, "category" for one of unit kRedListCategory (an ordered factor in R, an
  // ordered categorical in pandas, of the levels CategoryLevels).
  static const std::vector<std::string>& CategoryLevels();
  static const char* TypeName(const TTableColumn& column);

  // The unit as the documentation writes it: "year", "map unit", "map unit²", ...;
  // empty for kNone.
  static const char* UnitName(TColumnUnit unit);
};

}  // namespace ternwick
