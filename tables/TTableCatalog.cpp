/*
 * Builds the catalog of the program's tables, a fixed list in which each entry describes one
 * table: its name and meaning, its columns with their types and units, the function that makes its
 * rows, and how rows are matched between files. Small helpers make columns and entries, and a
 * series of Declare functions append the entries to one vector, often adjusting the entry just
 * appended through tables.back(). The vector is built at the first call of All and kept for the
 * rest of the run, so that Of and Named search the same list and hand out references or table
 * identifiers from it. One Declare function copies an entry that another has added, which fixes
 * part of their order. The last two functions turn a column's kind and unit into words.
 */
#include "tables/TTableCatalog.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "analysis/TCentroidTools.h"
#include "model/TError.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "tables/TDemographyTables.h"
#include "tables/TMetricTables.h"
#include "tables/TPatchTables.h"
#include "tables/TResultTables.h"
#include "tables/TRow.h"
#include "tables/TRunSectionTables.h"
#include "tables/TThreatTables.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

using U = TColumnUnit;

// A whole-number column without the mark that its cells may be missing. Use MaybeWhole when a row
// can lack the value.
TTableColumn Whole(const char* name, TColumnUnit unit, const char* meaning) {
  return {name, TCell::kWhole, unit, meaning};
}
// Number columns carry no missing mark even where their meaning speaks of NA: a missing number can
// be held as NaN in the cell itself, so the declaration needs no flag for it.
TTableColumn Number(const char* name, TColumnUnit unit, const char* meaning) {
  return {name, TCell::kNumber, unit, meaning};
}
// A text column made here is marked as one that may be missing and has no unit. A text that every
// row has, such as the patch's name, is therefore written out as a plain brace list without the
// fifth value, and so is a text that needs a unit.
TTableColumn Text(const char* name, const char* meaning) {
  return {name, TCell::kText, U::kNone, meaning, true};
}
// The same as Whole but for the last value, which marks the column as one that may be missing.
// Whole numbers have no NaN, so a table holds a missing one as a reserved integer
// (TTable::kMissingWhole), and readers of the declaration need to know that it can occur.
TTableColumn MaybeWhole(const char* name, TColumnUnit unit, const char* meaning) {
  return {name, TCell::kWhole, unit, meaning, true};
}

// Columns that several tables share.
const TTableColumn kYear =
    Whole("year", U::kYear,
          "the calendar year: the start year plus (time_step - 1) times the years of a time "
          "step (a year a step when the file's step is not a whole number of years)");
// Stands beside kYear in the yearly tables and counts in their keys with it, so a row is named
// both by its calendar year and by its place in the run.
const TTableColumn kTimeStep =
    Whole("time_step", U::kTimeSteps,
          "the time step, from 1: the state after that many steps of the run");
// Written as a brace list rather than with Text, which would mark the name as one that may be
// missing.
const TTableColumn kPatch = {"patch", TCell::kText, U::kNone, "the patch's name, as UTF-8"};
// With the name, x and y this makes the four leading columns that name a patch in several tables.
// It may be missing, unlike the name.
const TTableColumn kIndex =
    MaybeWhole("index", U::kNone, "the patch's place in the file's patch list, from 1");
const TTableColumn kX = Number("x", U::kLength, "the patch's x coordinate");
const TTableColumn kY = Number("y", U::kLength, "the patch's y coordinate");
// The meanings of kSd, kMin and kMax say "its" and refer to this column, so the four belong
// together in this order wherever they are used.
const TTableColumn kPopulation =
    Number("population", U::kIndividuals, "the patch's mean population over the replications");
const TTableColumn kSd =
    Number("sd", U::kIndividuals, "its standard deviation across replications (NA if not given)");
const TTableColumn kMin =
    Number("min", U::kIndividuals, "its smallest value across replications (NA if not given)");
const TTableColumn kMax =
    Number("max", U::kIndividuals, "its largest value across replications (NA if not given)");

// One declared column that stands for several in the finished table: the name holds a pattern such
// as x_qNN, and `repeat` says what the column is repeated over. The false before it is the missing
// mark, spelled out to reach the sixth value.
TTableColumn Repeated(const char* name, TColumnUnit unit, const char* meaning,
                      TColumnRepeat repeat) {
  return {name, TCell::kNumber, unit, meaning, false, repeat};
}

// The patch list's columns: the name, the index, then the fields of a patch line from the
// 2nd on, in the order of the line, as TPatchFields describes them. A field that may name
// a file of a yearly series is a number column, followed by its `<name>_file` column
// (TRangeTables::PatchListRows fills them by field).
std::vector<TTableColumn> PatchInputColumns() {
  // Translates the quantity of a patch field into a column's unit. A quantity without a case of
  // its own becomes kNone without any error, so a new quantity that has a unit needs a case here.
  auto unitOf = [](TPatchField::TQuantity quantity) {
    switch (quantity) {
      case TPatchField::TQuantity::kLength:
        return U::kLength;
      case TPatchField::TQuantity::kIndividuals:
        return U::kIndividuals;
      case TPatchField::TQuantity::kTimeSteps:
        return U::kTimeSteps;
      default:
        return U::kNone;
    }
  };
  // The index is not a field of the patch line; it is put between the name and the coordinates so
  // that this table begins with the same four columns as the other patch tables.
  std::vector<TTableColumn> columns = {kPatch, kIndex, kX, kY};
  for (const TPatchField& field : TPatchFields::All()) {
    if (field.position < 3) continue;  // the name, x and y lead
    const bool series = field.kind == TPatchField::TKind::kNumberOrSeries;
    // Logical fields stay logical, and plain texts and codes both become text, so a code is kept
    // as written. Whatever is left becomes a number, which includes the fields that may hold
    // either a number or the name of a series file.
    const TCell::Kind kind =
        field.kind == TPatchField::TKind::kLogical ? TCell::kLogical
        : field.kind == TPatchField::TKind::kText || field.kind == TPatchField::TKind::kCode
            ? TCell::kText
            : TCell::kNumber;
    TTableColumn column{field.name, kind, unitOf(field.quantity), field.meaning};
    // Logical and text cells need the missing mark; a number shows a gap as NaN. This gives the
    // same marking as Text and Number do for the columns declared by hand.
    column.mayBeMissing = kind != TCell::kNumber;
    if (series) column.meaning += " (NA when the field names a series file)";
    columns.push_back(column);
    if (series) {
      // The companion column follows its number column at once, and the two complement each other.
      // For a field called abc, a written number fills abc and leaves abc_file NA, while a file
      // name leaves abc NA and is kept in abc_file.
      columns.push_back({std::string(field.name) + "_file", TCell::kText, U::kNone,
                         "the field as written when it names a file of a yearly series "
                         "(not a number), else NA",
                         true});
    }
  }
  // Comes last, after the columns derived from the field descriptions, so that a field added there
  // lands before it.
  columns.push_back(Text("extra", "anything after the 27th field, as text"));
  return columns;
}

// How many files' rows of a table are matched and summarised across the files.
struct Shape {
  bool record;      // one record a file, naming its file itself
  size_t keys;      // the leading columns that name a row
  bool summarised;  // summarised across files at all
};
// A table whose first `keys` columns name a row, its other numbers summarised.
Shape SummarisedBy(size_t keys) { return {false, keys, true}; }
// The key count is 0 because no leading column is needed to match the rows: each file gives a
// single record, and records are matched as such.
const Shape kOneRecord = {true, 0, true};
// The key count has no meaning here, since rows of such a table are not matched between files at
// all.
const Shape kNotSummarised = {false, 0, false};

// What the tables of a file's inputs need: no results.
const TTableNeeds kInputs = {false};

// A table of the catalog whose rows `producer` makes, shaped as `shape` says.
TTableDeclaration Declared(TTableProducer producer, const char* name, std::string meaning,
                           std::vector<TTableColumn> columns, Shape shape) {
  // Only the name, the meaning and the columns are set in the brace list; the other members are
  // assigned by name below. The needs and the texts of the faces keep their defaults, which is why
  // callers go on to change the entry after appending it.
  TTableDeclaration declared{name, std::move(meaning), std::move(columns)};
  declared.producer = producer;
  declared.record = shape.record;
  // Keys are counted from the front of the column list, so the columns that name a row must come
  // first. Putting a new column among them, or moving one, means changing the count given to
  // SummarisedBy as well.
  declared.keys = shape.keys;
  declared.summarised = shape.summarised;
  return declared;
}

// How the faces offer `table`: the command line's option and its help, the packages'
// function, its title and its arguments (TTableDeclaration).
void Offer(TTableDeclaration& table, const char* option, const char* help, const char* function,
           const char* title, std::vector<std::string> arguments) {
  // The four texts have the same type, so two of them swapped in a call would still compile. Their
  // order is option, help, function, title.
  table.option = option;
  table.help = help;
  table.function = function;
  table.title = title;
  // The names of the arguments that the packages' function takes, in the order given. The vector
  // is received by value, so it can be moved into the entry without a copy.
  table.arguments = std::move(arguments);
}

// Not marked as one that may be missing: the row's producer is expected to give true or false in
// each row. In a TTable such cells are stored as the whole numbers 0 and 1.
TTableColumn Logical(const char* name, const char* meaning) {
  return {name, TCell::kLogical, U::kNone, meaning};
}

// The note of the stage block's tables on files outside the program's layout.
const char* const kNoStageRows = " Files outside the program's layout give no rows.";

// The tables of the stage block of a file in the program's layout: its matrices, its
// stages and each patch's initial abundance by stage.
void DeclareStageBlock(std::vector<TTableDeclaration>& tables) {
  // Appended to each meaning below. The first operand of those sums is wrapped in std::string
  // because two C strings cannot be added with +; the adjacent literals inside it are joined
  // before that.
  const char* const noRows = kNoStageRows;
  // The key of 5 covers kind, matrix, name, row and column, which leaves value as the number to
  // summarise. The matrix number restarts within each kind, so kind has to be part of the key:
  // stage matrix 1 and sd matrix 1 would otherwise fall together.
  tables.push_back(Declared(
      TDemographyTables::MatrixRows, "matrices",
      std::string("one row an element of every matrix of the stage block: the stage matrices, "
                  "their sd matrices, the constraints and the two catastrophes' effects on "
                  "the vital rates.") +
          noRows,
      {
          Text("kind", "stage, sd, constraints, catastrophe1_effects or catastrophe2_effects"),
          Whole("matrix", U::kNone, "the matrix's number within its kind, from 1"),
          Text("name", "the matrix's name (NA for the constraints and the catastrophes)"),
          Whole("row", U::kNone, "the row, from 1: the stage contributed to"),
          Whole("column", U::kNone, "the column, from 1: the stage that contributes"),
          Number("value", U::kNone,
                 "the element as written: stage j's contribution to stage i at the next time "
                 "step"),
      },
      SummarisedBy(5)));
  // Goes to the entry appended just above, so it has to stand before the next push_back. It lets
  // the table be made from a file that has inputs but no results.
  tables.back().needs = kInputs;
  Offer(tables.back(), "--matrices",
        "write one row per element of every stage, sd, constraints and catastrophe matrix "
        "instead",
        "mp_matrices", "The stage block's matrices, one row per element", {});
  // The stage's number alone is the key. The name comes after it and takes no part in the
  // matching, so stage 2 of two files is compared even if the files call it by different names.
  tables.push_back(
      Declared(TDemographyTables::StageRows, "stages",
               std::string("one row a stage: its five lines, its relative dispersal and the "
                           "catastrophes' effect on its abundance.") +
                   noRows,
               {
                   Whole("stage", U::kNone, "the stage's number, from 1"),
                   Text("name", "the stage's name"),
                   Number("weight", U::kNone, "its relative weight"),
                   Logical("exclude", "whether the stage is excluded (TRUE or FALSE)"),
                   Logical("basis_for_dd", "whether it is a basis for density dependence"),
                   Number("breeding", U::kShare, "the proportion of the stage able to breed"),
                   Number("relative_dispersal", U::kNone, "its relative dispersal"),
                   Number("catastrophe1_abundance_effect", U::kNone,
                          "catastrophe 1's effect on its abundance"),
                   Number("catastrophe2_abundance_effect", U::kNone,
                          "catastrophe 2's effect on its abundance"),
               },
               SummarisedBy(1)));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--stages",
        "write one row per stage instead: name, weight, exclude, basis for density "
        "dependence, breeding, relative dispersal and the catastrophes' effects",
        "mp_stages", "The stages: one row per stage", {});
  // The key of 5 is the four columns that name a patch and the stage. A patch listed at another
  // place or with other coordinates in a second file therefore has another key there and is not
  // matched with the first.
  tables.push_back(
      Declared(TDemographyTables::PatchStageRows, "patch-stages",
               std::string("one row a patch and stage, in patch-list order: the initial "
                           "abundance of the stage in the patch.") +
                   noRows,
               {
                   kPatch,
                   kIndex,
                   kX,
                   kY,
                   Whole("stage", U::kNone, "the stage's number, from 1"),
                   Number("initial_abundance", U::kIndividuals,
                          "the stage's initial abundance in the patch"),
               },
               SummarisedBy(5)));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--patch-stages",
        "write one row per patch and stage instead: the initial abundance of each stage",
        "mp_patch_stages", "The initial abundance of each stage in each patch", {});
}

// The stage matrices' summaries: lambda, R0 and the generation time.
void DeclareMatrixSummary(std::vector<TTableDeclaration>& tables) {
  const char* const noRows = kNoStageRows;
  // Times are in time steps, because a stage matrix carries the population over one step. With R0
  // of 1.5 and lambda of 1.1, generation_time_r0 is ln 1.5 / ln 1.1 = 0.405 / 0.0953, about 4.25
  // steps; at lambda of 1 the divisor is 0, hence the NA. A damping ratio for eigenvalues of
  // modulus 1.2 and 0.6 is 2. The matrix number is the whole key, and the multipliers are reported
  // beside the results without entering them.
  tables.push_back(Declared(
      TDemographyTables::MatrixSummaryRows, "matrix-summary",
      std::string("one row a stage matrix, as written (its multipliers not applied): lambda, "
                  "the net reproductive rate and the generation times, the matrix split into "
                  "fecundities and survivals by the file's Constraints Matrix.") +
          noRows,
      {
          Whole("matrix", U::kNone, "the stage matrix's number, from 1"),
          Text("name", "the stage matrix's name"),
          Number("survival_multiplier", U::kNone, "its survival multiplier"),
          Number("fecundity_multiplier", U::kNone, "its fecundity multiplier"),
          Number("lambda", U::kNone, "the dominant eigenvalue of the matrix"),
          Number("net_reproductive_rate", U::kNone,
                 "R0: the dominant eigenvalue of F (I - T)^-1, the matrix split into "
                 "fecundities F and survivals T by the file's Constraints Matrix (0 marks a "
                 "fecundity; without one, the first row from the second column, popbio's "
                 "default); NA when T's spectral radius is 1 or more (survival_radius), as "
                 "R0 then does not exist"),
          Number("generation_time", U::kTimeSteps,
                 "the mean age of the parents of the current cohort, lambda (v w) / (v F w), v "
                 "and w the left and right eigenvectors of lambda (Bienvenu & Legendre 2015; "
                 "the IUCN guidelines' generation length); NA for one stage or v F w of 0"),
          Number("generation_time_r0", U::kTimeSteps,
                 "ln R0 / ln lambda, popbio's generation time (NA for one stage, lambda of 1, "
                 "R0 of 0 or less, or R0 NA)"),
          Number("survival_radius", U::kNone,
                 "the spectral radius of T, the survivals: R0 exists when it is below 1"),
          Number("damping_ratio", U::kNone,
                 "lambda over the next largest modulus of the eigenvalues (popbio's damping "
                 "ratio; NA for one stage)"),
          Text("fecundities",
               "the elements taken as fecundities, as (row,column) separated by spaces"),
      },
      SummarisedBy(1)));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--matrix-summary",
        "write one row per stage matrix instead: lambda, the net reproductive rate R0 and "
        "the generation times, split by the file's Constraints Matrix",
        "mp_matrix_summary", "Lambda, R0 and generation time of each stage matrix", {});
}

// The stable stage distribution and reproductive values, and the elasticities.
void DeclareStableStagesAndElasticities(std::vector<TTableDeclaration>& tables) {
  const char* const noRows = kNoStageRows;
  // The two columns are scaled differently, which is why only the first has the unit of a share. A
  // right eigenvector (3, 1) becomes 0.75 and 0.25, summing to 1, while a left eigenvector (2, 5)
  // becomes 1 and 2.5, relative to the first stage. The key is the matrix and the stage.
  tables.push_back(Declared(
      TDemographyTables::StableStageRows, "stable-stages",
      std::string("one row a stage matrix and stage: the stable stage distribution and the "
                  "reproductive values of the matrix as written, as popbio gives them.") +
          noRows,
      {
          Whole("matrix", U::kNone, "the stage matrix's number, from 1"),
          Whole("stage", U::kNone, "the stage's number, from 1"),
          Number("stable_stage", U::kShare,
                 "the stage's share of the stable stage distribution w, the right "
                 "eigenvector of lambda scaled to sum to 1"),
          Number("reproductive_value", U::kNone,
                 "the stage's reproductive value v, the left eigenvector of lambda scaled so "
                 "that the first stage's is 1"),
      },
      SummarisedBy(2)));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--stable-stages",
        "write one row per stage matrix and stage instead: the stable stage distribution "
        "and the reproductive values",
        "mp_stable_stages", "The stable stage distribution and reproductive values", {});
  // The key is matrix, row and column, the place of one element. For an element of 0.5 with a
  // sensitivity of 0.4 in a matrix whose lambda is 1.25, the elasticity is 0.5 / 1.25 * 0.4 =
  // 0.16. An element of 0 has an elasticity of 0 but can still have a sensitivity above 0, so the
  // two columns answer different questions.
  tables.push_back(Declared(
      TDemographyTables::ElasticityRows, "elasticities",
      std::string("one row an element of each stage matrix as written: the sensitivity "
                  "and the elasticity of lambda to it (Caswell 2001, as popbio gives them), "
                  "and whether the file's Constraints Matrix takes it as a fecundity.") +
          noRows,
      {
          Whole("matrix", U::kNone, "the stage matrix's number, from 1"),
          Whole("row", U::kNone, "the row, from 1: the stage contributed to"),
          Whole("column", U::kNone, "the column, from 1: the stage that contributes"),
          Number("value", U::kNone, "the element as written"),
          Logical("fecundity",
                  "whether the element is a fecundity (0 in the file's "
                  "Constraints Matrix; without one, the first row from the "
                  "second column)"),
          Number("sensitivity", U::kNone,
                 "d lambda / d a_ij = v_i w_j / (v . w), v and w the left and right "
                 "eigenvectors of lambda"),
          Number("elasticity", U::kShare,
                 "a_ij / lambda times the sensitivity: the share of lambda the element "
                 "carries (they sum to 1)"),
      },
      SummarisedBy(3)));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--elasticities",
        "write one row per stage matrix element instead: the sensitivity and elasticity of "
        "lambda to it",
        "mp_elasticities", "The sensitivities and elasticities of lambda", {});
}

// The red-list threat of every time step.
void DeclareThreat(std::vector<TTableDeclaration>& tables) {
  // Text would fix the unit to kNone. The red-list unit is what makes TypeName answer "category"
  // and UnitName give the order of the levels, so the category columns are made here instead,
  // marked as ones that may be missing.
  auto category = [](const char* name, const char* meaning) {
    return TTableColumn{name, TCell::kText, U::kRedListCategory, meaning, true};
  };
  // With G of 4 years and steps of one year, H(10, 3) is max(10, 12) = 12 steps; with steps of 5
  // years it is ceil(12 / 5) = 3, and with G of 40 the 120 years are cut to 100. If 0.2 of the
  // replications have crossed by step t and 0.6 by t + H3, p_extinction_3g is 0.4 / 0.8 = 0.5,
  // which meets the CR rule exactly and so qualifies. Year and time step are the key.
  tables.push_back(Declared(
      TThreatTables::ThreatRows, "threat",
      "one row a time step: the red-list criteria A (reduction), C1 (small and declining) "
      "and E (quantitative) judged on the mean total of \"Pop. ALL\" and the crossings of "
      "\"Time to cross\". The horizons are H(y, k) = ceil(min(100, max(y, k G)) / s) time "
      "steps, s the years of a step, G the generation time in years; a threshold met exactly "
      "qualifies. The total stands in for the mature individuals (times the mature share). "
      "Files without results give no rows",
      {
          kYear,
          kTimeStep,
          Number("total", U::kIndividuals, "N(t): the mean total of the time step"),
          Number("reduction", U::kShare,
                 "1 - N(t + H3) / N(t), H3 = H(10, 3) (NA past the last step or when N(t) is 0)"),
          Number("decline_2g", U::kShare, "the same over H2 = H(5, 2)"),
          Number("decline_1g", U::kShare, "the same over H1 = H(3, 1)"),
          category("category_a",
                   "criterion A: CR for a reduction of 0.80 or more, EN 0.50, VU 0.30, else none"),
          category("category_c1",
                   "criterion C1, M the mature share times N(t): CR if M < 250 and decline_1g "
                   ">= 0.25, else EN if M < 2500 and decline_2g >= 0.20, else VU if M < 10000 "
                   "and reduction >= 0.10, else none; a rule whose decline is NA does not apply"),
          Number("p_extinction_3g", U::kShare,
                 "the share of the replications not yet crossed to or below the "
                 "quasi-extinction threshold that cross it within H3: (C(t + H3) - C(t)) / "
                 "(1 - C(t)), C(t) the share crossed by the end of step t; over the steps "
                 "left when H3 runs past the last step (a lower bound, see e_windows_cut)"),
          Number("p_extinction_5g", U::kShare, "the same within H5 = H(20, 5)"),
          Number("p_extinction_100y", U::kShare, "the same within 100 years"),
          Text(
              "e_windows_cut",
              "the windows of E that run past the last step, so that their chance is taken "
              "over the steps left: \"3g\", \"5g\" and \"100y\", separated by spaces, or "
              "\"none\" (NA where no chance can be taken: without crossings, or at the last step)"),
          category("category_e",
                   "criterion E: CR if p_extinction_3g >= 0.5, else EN if p_extinction_5g >= "
                   "0.2, else VU if p_extinction_100y >= 0.1, else none; a window cut short "
                   "judges its rule only when its chance already meets it"),
          category("category",
                   "the highest of category_a, category_c1 and category_e among those judged"),
          Text("criteria_judged",
               "the criteria that could be judged at the step (\"A\", \"C1\" and \"E\", "
               "separated by spaces, or \"none\"): a category of none where A is not "
               "judged, as at the end of a run, is no judgement of A"),
      },
      SummarisedBy(2)));
  // Three of these arguments feed the formulas in the meanings above: generation_time is G,
  // years_per_step is s, and mature_share scales N(t) to M. With a share of 0.5 and a total of
  // 400, M is 200 and falls under the 250 of the CR rule in C1. The start year serves the year
  // labels.
  Offer(tables.back(), "--threat",
        "write one row per time step instead: the red-list criteria A, C1 and E and the "
        "category of each year (time steps in years, or --years-per-step)",
        "mp_threat", "Red-list threat year by year: criteria A, C1 and E",
        {"start_year", "generation_time", "mature_share", "years_per_step"});
}

// The tables of the last sections of a run's results: the final stage abundances, the
// harvest and the average stage abundances.
void DeclareRunSections(std::vector<TTableDeclaration>& tables) {
  // These tables come from sections of the results, so they have a note of their own in place of
  // the one on the program's layout, and they do not take the needs of the input tables.
  const char* const noRows = " Files without results, or without the section, give no rows.";
  // The key is the patch's name and the stage, without index or coordinates. Files are thus
  // matched by patch name here, also where a patch has another place in the list, unlike in the
  // patch-stages table.
  tables.push_back(Declared(
      TRunSectionTables::FinalStageRows, "final-stages",
      std::string("one row a patch and stage, in patch-list order: the stage's abundance in "
                  "the patch at the last time step over the replications (\"Final stage "
                  "abundances\").") +
          noRows,
      {
          kPatch,
          Whole("stage", U::kNone, "the stage's number, from 1"),
          Number("mean", U::kIndividuals, "the stage's mean abundance at the last time step"),
          Number("sd", U::kIndividuals, "its standard deviation across replications"),
          Number("min", U::kIndividuals, "its smallest value in a replication"),
          Number("max", U::kIndividuals, "its largest value in a replication"),
      },
      SummarisedBy(2)));
  Offer(tables.back(), "--final-stages",
        "write one row per patch and stage instead: its abundance at the last time step "
        "(mean, sd, min and max across replications)",
        "mp_final_stages", "Each stage's abundance in each patch at the last time step", {});
  // A missing time step is a meaningful key here: it marks the row of the run's total, which comes
  // before the yearly rows. The column must therefore stay one that may be missing, and code that
  // drops rows with an NA key would lose the total.
  tables.push_back(Declared(
      TRunSectionTables::HarvestRows, "harvest",
      std::string("the run's total harvest (\"Harvest\"), then one row a time step for which "
                  "the file gives the harvest: mean, sd, min and max across replications.") +
          noRows,
      {
          MaybeWhole("time_step", U::kTimeSteps,
                     "the time step of a yearly line, as written; NA for the run's total"),
          Number("mean", U::kIndividuals, "the mean harvest over the replications"),
          Number("sd", U::kIndividuals, "its standard deviation across replications"),
          Number("min", U::kIndividuals, "its smallest value in a replication"),
          Number("max", U::kIndividuals, "its largest value in a replication"),
      },
      SummarisedBy(1)));
  Offer(tables.back(), "--harvest",
        "write the harvest instead: the run's total, then one row per time step the file "
        "gives (mean, sd, min and max across replications)",
        "mp_harvest", "The harvest: the run's total and its time steps", {});
  // Year and step follow from the place of a line and the count of lines. A run of 40 steps has 40
  // lines a patch, the third being step 3; a run of 60 steps has 30, the third being step 6. When
  // the count fits neither pattern, both are NA while the abundances are still given. The key is
  // patch, year, time step and stage.
  tables.push_back(Declared(
      TRunSectionTables::StageAbundanceRows, "stage-abundances",
      std::string("one row a patch, year and stage of \"Average stage abundances\", as "
                  "written: the stage's mean abundance in the patch. The program writes at "
                  "most 100 patches, and every time step of a run of up to 50, else every "
                  "second (steps 2, 4, 6, ...).") +
          noRows,
      {
          kPatch,
          MaybeWhole("year", U::kYear,
                     "the year of the line (NA when the count of lines matches neither rule)"),
          MaybeWhole("time_step", U::kTimeSteps, "the time step of the line, from 1 (NA as year)"),
          Whole("stage", U::kNone, "the stage's number, from 1"),
          Number("mean", U::kIndividuals,
                 "the stage's mean abundance in the patch in that year over the replications"),
      },
      SummarisedBy(4)));
  Offer(tables.back(), "--stage-abundances",
        "write one row per patch, year and stage instead: the mean abundance of each stage "
        "(\"Average stage abundances\")",
        "mp_stage_abundances", "Each stage's mean abundance in each patch, year by year",
        {"start_year"});
}

// The metrics table.
void DeclareMetrics(std::vector<TTableDeclaration>& tables) {
  // The key is year and time step. Some worked values: three occupied cells of side 2 give an aoo
  // of 12; three patches occupied both times out of five occupied in either give jaccard_first
  // 0.6; shares of 0.5 and 0.5 that became 0.8 and 0.2 give schoener_first 1 - 0.6 / 2 = 0.7. The
  // qNN entries widen to one column a quantile, 0.05 giving x_q05, so the finished table need not
  // have as many columns as are declared. The along_qNN entry has its own repeat kind because it
  // also depends on a bearing.
  tables.push_back(Declared(
      TMetricTables::MetricRows, "metrics",
      "one row a year: population, occupancy, centroids, range area and movement",
      {
          kYear,
          kTimeStep,
          Number("total", U::kIndividuals, "total population: the sum of the patches' means"),
          Whole("occupied", U::kPatches, "patches whose population is above the threshold"),
          Number("mean_x", U::kLength, "x of the centroid of the occupied patches"),
          Number("mean_y", U::kLength, "y of the centroid of the occupied patches"),
          Number("weighted_x", U::kLength, "x of the population-weighted centroid"),
          Number("weighted_y", U::kLength, "y of the population-weighted centroid"),
          Number("low_x", U::kLength,
                 "x of the weighted centroid of the low edge: the share of the population set "
                 "by --proportion (proportion) at the smallest coordinates on the axis"),
          Number("low_y", U::kLength, "y of the weighted centroid of the low edge"),
          Number("high_x", U::kLength,
                 "x of the weighted centroid of the high edge: the share of the population set "
                 "by --proportion (proportion) at the largest coordinates on the axis"),
          Number("high_y", U::kLength, "y of the weighted centroid of the high edge"),
          Number("mcp_area", U::kArea,
                 "area of the minimum convex polygon around the occupied patches"),
          Number("shift_x", U::kLength, "change of weighted_x from the year before"),
          Number("shift_y", U::kLength, "change of weighted_y from the year before"),
          Number("weighted_distance", U::kLength,
                 "distance the weighted centroid moved since its last earlier position"),
          Number("weighted_speed", U::kSpeed, "weighted_distance per year"),
          Number("weighted_bearing", U::kDegrees,
                 "direction of that move, from 0 to 360 (NA when it did not move)"),
          Number("weighted_displacement", U::kLength,
                 "straight distance of the weighted centroid from its first position"),
          Number("low_distance", U::kLength,
                 "distance the low-edge centroid moved since its last earlier position"),
          Number("low_speed", U::kSpeed, "low_distance per year"),
          Number("low_bearing", U::kDegrees, "direction of that move"),
          Number("high_distance", U::kLength,
                 "distance the high-edge centroid moved since its last earlier position"),
          Number("high_speed", U::kSpeed, "high_distance per year"),
          Number("high_bearing", U::kDegrees, "direction of that move"),
          Number("range_filling", U::kShare,
                 "occupied patches over the patches whose carrying capacity is above 0"),
          MaybeWhole("aoo_cells", U::kCells,
                     "the number of grid cells, of the side set by --aoo-cell (aoo_cell), that "
                     "hold an occupied patch"),
          Number("aoo", U::kArea, "area of occupancy: aoo_cells times the cell's area"),
          Number("aoo_min", U::kArea,
                 "the smallest aoo over the 16 grids shifted by quarters of a cell"),
          Number("eoo", U::kArea,
                 "extent of occurrence: the larger of mcp_area and aoo (mcp_area without aoo)"),
          Repeated("x_qNN", U::kLength,
                   "the population-weighted quantile of x of the occupied patches, one per "
                   "quantile q of --quantiles (NN: q's digits after \"0.\", at least two)",
                   TColumnRepeat::kPerQuantile),
          Repeated("y_qNN", U::kLength,
                   "the population-weighted quantile of y of the occupied patches, one per "
                   "quantile q of --quantiles",
                   TColumnRepeat::kPerQuantile),
          Repeated("along_qNN", U::kLength,
                   "the population-weighted quantile of the occupied patches' position along "
                   "the bearing of --along, one per quantile q of --quantiles",
                   TColumnRepeat::kPerQuantileAlong),
          MaybeWhole("colonised", U::kPatches,
                     "patches occupied this year and not in the year before"),
          MaybeWhole("lost", U::kPatches, "patches occupied the year before and not this year"),
          Number("jaccard_first", U::kShare,
                 "the patches occupied both now and in the first year over those occupied in "
                 "either"),
          Number("schoener_first", U::kShare,
                 "1 - half the summed differences of each patch's share of the total, now and "
                 "in the first year"),
      },
      SummarisedBy(2)));
  // Several of these names, such as proportion, aoo_cell, quantiles and along, are referred to in
  // the column meanings above, as options or as arguments. A change of name has to be made in both
  // places.
  Offer(tables.back(), "", "", "range_metrics",
        "Yearly range metrics: centroids, edges, area and movement",
        {"start_year", "proportion", "axis", "smooth", "clean", "occupied_above", "cell_size",
         "unit", "y_up", "aoo_cell", "quantiles", "along"});
}

// The tables of a row a patch and year, and the file's own totals.
void DeclarePatchYears(std::vector<TTableDeclaration>& tables) {
  // Has the same ten columns as the long table below but leads with the year, in keeping with its
  // row order. Neither is summarised across files, so neither declares a key.
  tables.push_back(Declared(
      TPatchTables::PatchRows, "patches",
      "one row a year and patch, year by year, the patches of a year in order",
      {kYear, kTimeStep, kPatch, kIndex, kX, kY, kPopulation, kSd, kMin, kMax}, kNotSummarised));
  // Asks for the statistics of each patch, which the sd, min and max columns show. One member is
  // set rather than the whole of the needs, so the others keep their defaults.
  tables.back().needs.patchStatistics = true;
  Offer(tables.back(), "--patches",
        "write one row per patch and year instead of the yearly metrics, year by year, the "
        "patches of a year in the order of --order",
        "", "", {});
  // DeclareSummaryAndSettings looks this entry up by the name "long" and copies it. A change of
  // name here must be made there too, and changes to the columns, needs or shape pass on to the
  // copy.
  tables.push_back(Declared(
      TPatchTables::LongRows, "long",
      "one row a patch and year, patch by patch in order, year by year",
      {kPatch, kIndex, kX, kY, kYear, kTimeStep, kPopulation, kSd, kMin, kMax}, kNotSummarised));
  tables.back().needs.patchStatistics = true;
  Offer(tables.back(), "", "", "read_mp",
        "Read a model file as a long table: one row per patch and year",
        {"start_year", "order", "inputs"});
  // These numbers are the file's own totals, while the total of the metrics table is a sum over
  // the patches' means; the two are declared apart and need not agree. Year and time step are the
  // key, as in the metrics.
  tables.push_back(
      Declared(TResultTables::TotalRows, "totals",
               "one row a time step: the file's own total population and occupancy",
               {
                   kYear,
                   kTimeStep,
                   Number("mean", U::kIndividuals, "mean total population over the replications"),
                   Number("sd", U::kIndividuals, "its standard deviation across replications"),
                   Number("min", U::kIndividuals, "the smallest total population of a replication"),
                   Number("max", U::kIndividuals, "the largest total population of a replication"),
                   Number("occupied_mean", U::kPatches, "mean number of occupied patches"),
                   Number("occupied_sd", U::kPatches, "its standard deviation across replications"),
                   Number("occupied_min", U::kPatches, "the smallest number of a replication"),
                   Number("occupied_max", U::kPatches, "the largest number of a replication"),
               },
               SummarisedBy(2)));
  Offer(tables.back(), "--totals",
        "write one row per year of the file's own total (\"Pop. ALL\") and occupancy "
        "instead: mean, sd, min and max across replications",
        "mp_totals", "The model's own totals and occupancy, year by year", {"start_year"});
}

// The about record's columns.
std::vector<TTableColumn> AboutColumns() {
  // The time of the run appears twice on purpose: simulated_at keeps the file's text, and
  // simulated_at_time is the same moment when that text can be read as one, so an unreadable text
  // is not lost. Some worked values: an sdma of 50 over 100 replications gives an ema_se of 5; a
  // fall from 100 to 80 gives a metapopulation_change of -0.2; a mean total that doubles over 11
  // time steps has a growth_rate of 2^(1/10), about 1.072, a factor per step rather than a
  // difference.
  return {
      {"file", TCell::kText, U::kNone, "the model file"},
      Text("version", "the version of the program that wrote the file"),
      Text("title", "the model's title"),
      Text("simulated_at", "the date and time of the run as the file writes it"),
      {"simulated_at_time", TCell::kText, U::kDateTime,
       "the date and time of the run, local to the run (NA when the file's text does not "
       "read as one)",
       true},
      MaybeWhole("replications", U::kNone, "the number of replications"),
      MaybeWhole("time_steps", U::kNone, "the number of time steps"),
      Whole("patches", U::kPatches, "the number of patches"),
      Number("ema", U::kIndividuals,
             "expected minimum abundance: the mean of each replication's smallest total"),
      Number("sdma", U::kIndividuals, "the sample standard deviation of those minima"),
      Number("mean_max", U::kIndividuals, "the mean of each replication's largest total"),
      Number("mean_terminal", U::kIndividuals, "the mean of each replication's last total"),
      Number("quasi_extinction_threshold", U::kIndividuals,
             "the quasi-extinction threshold of the run (after \"(pop mgmnt)\")"),
      Number("explosion_threshold", U::kIndividuals, "the explosion threshold of the run"),
      MaybeWhole("crossing_step", U::kTimeSteps, "the time steps of one line of \"Time to cross\""),
      Number("quasi_extinction_risk", U::kShare,
             "the share of replications that fell to or below the quasi-extinction "
             "threshold (as \"Time to cross\" counts them)"),
      MaybeWhole("median_time_to_quasi_extinction", U::kYear,
                 "the last year of the first line of \"Time to cross\" whose cumulative "
                 "share of quasi-extinction is at least 0.5"),
      Number("initial_abundance", U::kIndividuals,
             "the initial abundance of the patches included in the total"),
      Number("terminal_q025", U::kIndividuals,
             "the 2.5% quantile of the replications' terminal totals (R's type 7)"),
      Number("terminal_median", U::kIndividuals,
             "the median of the replications' terminal totals (R's type 7)"),
      Number("terminal_q975", U::kIndividuals,
             "the 97.5% quantile of the replications' terminal totals (R's type 7)"),
      MaybeWhole("replications_asked", U::kNone,
                 "the replications the run was set to (setting line 7)"),
      MaybeWhole("duration", U::kTimeSteps, "the duration of the run (setting line 8)"),
      Number("time_step_size", U::kYears,
             "the size of a time step in time_step_unit, years in the program's files "
             "(setting line 36)"),
      Text("time_step_unit", "the unit of a time step, as \"years\" (setting line 37)"),
      Number("terminal_sd", U::kIndividuals,
             "the sample standard deviation (n - 1) of the replications' terminal totals"),
      Number("ema_se", U::kIndividuals,
             "the standard error of ema: sdma over the square root of the replications"),
      Number("metapopulation_change", U::kShare,
             "(mean_terminal - initial_abundance) / initial_abundance (NA when "
             "initial_abundance is 0)"),
      Number("growth_rate", U::kNone,
             "the mean yearly growth of the mean total: (last \"Pop. ALL\" mean / first)^(1 "
             "/ (time steps - 1)) (NA with fewer than 2 time steps or a first mean of 0)"),
      Number("harvest_mean", U::kIndividuals,
             "the mean total harvest over the replications (the first line of \"Harvest\")"),
      Number("harvest_sd", U::kIndividuals,
             "the standard deviation of the total harvest over the replications"),
      Number("harvest_min", U::kIndividuals, "the smallest total harvest of a replication"),
      Number("harvest_max", U::kIndividuals, "the largest total harvest of a replication"),
      Number("generation_time_used", U::kYears,
             "the generation time G, in years, of the threat columns (0: fixed horizons; "
             "NA without time steps in years when G is the stage matrix's)"),
      MaybeWhole("first_vu_year", U::kYear,
                 "the first year whose red-list category (the threat table) is VU or "
                 "higher; NA if none is, or without time steps in years"),
      MaybeWhole("first_en_year", U::kYear, "the first year whose category is EN or CR"),
      MaybeWhole("first_cr_year", U::kYear, "the first year whose category is CR"),
  };
}

// The about record.
void DeclareAbout(std::vector<TTableDeclaration>& tables) {
  // The record is matched between files as a whole, so the file column at its head is not counted
  // as a key.
  tables.push_back(Declared(TResultTables::AboutRecord, "about", "one record about the run",
                            AboutColumns(), kOneRecord));
  tables.back().needs.startYearWithResultsOnly = true;
  // Takes the same arguments as the threat table, because the first years of VU, EN and CR are
  // read from that table's categories and change with the generation time, the mature share and
  // the years of a step.
  Offer(tables.back(), "--about",
        "write one record about the run instead: version, title, date, replications, time "
        "steps, patches, expected minimum abundance (ema) and its sd, mean maximum and "
        "terminal abundance, thresholds, quasi-extinction risk and its median time, and the "
        "endpoints that viability studies report",
        "mp_about", "One record about each model run",
        {"start_year", "generation_time", "mature_share", "years_per_step"});
}

// The patch list, the risk curves and the time to quasi-extinction.
void DeclareInputsAndRisk(std::vector<TTableDeclaration>& tables) {
  // The columns are derived from the descriptions of the patch fields, so a field added or renamed
  // there changes this table without an edit here. The producer fills the cells by field and has
  // to keep in step with that list.
  tables.push_back(Declared(TPatchTables::PatchListRows, "patch-list",
                            "one row a patch, in patch-list order: its inputs, field by field",
                            PatchInputColumns(), kNotSummarised));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--patch-list",
        "write one row per patch instead: every field of its line in the patch list, typed "
        "(initial abundance, K, ...), in patch-list order unless --order name",
        "mp_patches", "The patch list of a model file", {"order"});
  // The extinction shares count values equal to the threshold, and the explosion share does not.
  // With minima of 10, 20, 30 and 40 and a threshold of 20, interval_extinction is 2 / 4 = 0.5;
  // with maxima of 20, 50, 60 and 70 interval_explosion is 3 / 4 = 0.75. The threshold is the key,
  // so files are compared at thresholds they share; giving the thresholds explicitly makes the
  // rows line up.
  tables.push_back(
      Declared(TResultTables::RiskRows, "risk",
               "one row a threshold: the risk curves of the replications' minimum, maximum and "
               "terminal total abundance",
               {
                   Number("threshold", U::kIndividuals, "the abundance threshold"),
                   Number("interval_extinction", U::kShare,
                          "the share of replications whose minimum lies at or below the threshold"),
                   Number("terminal_extinction", U::kShare,
                          "the share whose terminal abundance lies at or below it"),
                   Number("interval_explosion", U::kShare, "the share whose maximum lies above it"),
               },
               SummarisedBy(1)));
  Offer(tables.back(), "--risk",
        "write the risk curves instead: per threshold (--thresholds) the shares of "
        "replications whose minimum and terminal abundance lie below it and whose maximum "
        "lies above it",
        "mp_risk", "Risk curves: the shares of replications below or above each threshold",
        {"thresholds"});
  // A line can cover several time steps, so both its ends are given, in years and in steps, and
  // all four columns form the key. Files whose lines cover spans of different length thus do not
  // match. The cumulative columns add up the shares so far: 0.10 in the first line and 0.15 in the
  // second give 0.10, then 0.25.
  tables.push_back(Declared(
      TResultTables::CrossingRows, "quasi-extinction",
      "one row a line of \"Time to cross\": when the replications first crossed the "
      "quasi-extinction and explosion thresholds",
      {
          Whole("year_from", U::kYear, "the first year of the line's time steps"),
          Whole("year_to", U::kYear, "the last year of the line's time steps"),
          Whole("time_step_from", U::kTimeSteps, "the first of the line's time steps, from 1"),
          Whole("time_step_to", U::kTimeSteps, "the last of the line's time steps"),
          Number("quasi_extinction", U::kShare,
                 "the share of replications that first fell to or below the quasi-extinction "
                 "threshold in these years"),
          Number("explosion", U::kShare,
                 "the share that first rose above the explosion threshold in them"),
          Number("quasi_extinction_cumulative", U::kShare,
                 "the share that fell to or below it by the end of these years"),
          Number("explosion_cumulative", U::kShare,
                 "the share that rose above it by the end of these years"),
      },
      SummarisedBy(4)));
  Offer(tables.back(), "--quasi-extinction",
        "write the time to quasi-extinction instead: one row per line of the file's \"Time "
        "to cross\"",
        "mp_quasi_extinction", "Time to quasi-extinction: one row per line of \"Time to cross\"",
        {"start_year"});
}

// The patch summary, the setting lines and the long table with inputs.
void DeclareSummaryAndSettings(std::vector<TTableDeclaration>& tables) {
  // The first and last occupied years may be missing, because a patch whose mean population stays
  // at 0 throughout has neither. They rest on a mean above 0, not on the adjustable threshold that
  // the occupied column of the metrics uses. Name, index, x and y are the key.
  tables.push_back(Declared(
      TPatchTables::PatchSummaryRows, "patch-summary",
      "one row a patch, in patch-list order: its local occupancy, its local extinction and "
      "its occupied years",
      {
          kPatch,
          kIndex,
          kX,
          kY,
          Number("local_occupancy_mean", U::kNone,
                 "the mean local occupancy over the replications (\"Local Occupancy\")"),
          Number("local_occupancy_sd", U::kNone, "its standard deviation"),
          Number("local_occupancy_min", U::kNone, "its smallest value"),
          Number("local_occupancy_max", U::kNone, "its largest value"),
          Number("local_extinction_duration_mean", U::kTimeSteps,
                 "the mean duration of local extinction over the replications (\"LocExtDur\")"),
          Number("local_extinction_duration_sd", U::kTimeSteps, "its standard deviation"),
          Number("local_extinction_duration_min", U::kTimeSteps, "its smallest value"),
          Number("local_extinction_duration_max", U::kTimeSteps, "its largest value"),
          MaybeWhole("first_occupied_year", U::kYear,
                     "the first year whose mean population is above 0"),
          MaybeWhole("last_occupied_year", U::kYear,
                     "the last year whose mean population is above 0"),
      },
      SummarisedBy(4)));
  Offer(tables.back(), "--patch-summary",
        "write one row per patch instead: local occupancy, local extinction duration, first "
        "and last occupied year",
        "mp_patch_summary",
        "Each population's local occupancy, local extinction and occupied years", {"start_year"});
  // The line numbers are those that the about record's meanings quote, for example 7 for the
  // replications asked for and 8 for the duration, so this table shows the raw text behind those
  // columns. The text column is a brace list because each row has its line.
  tables.push_back(Declared(TResultTables::SettingRows, "settings",
                            "one row a setting line of a file in the program's layout, as written",
                            {
                                Whole("line", U::kNone, "the line's number, from 7 to 44"),
                                {"text", TCell::kText, U::kNone, "the line as the file writes it"},
                            },
                            kNotSummarised));
  tables.back().needs = kInputs;
  Offer(tables.back(), "--settings",
        "write the setting lines 7 to 44 of a file in the program's layout instead, as "
        "written",
        "mp_settings", "The setting lines of a model file, as written", {});
  // Copies the entry by value: a reference into the vector could be left dangling by the push_back
  // below. The result of the search is used without a test for tables.end(), so the entry "long"
  // must already be in the vector, which Declare sees to by calling DeclarePatchYears first.
  TTableDeclaration longInputs =
      *std::find_if(tables.begin(), tables.end(),
                    [](const TTableDeclaration& table) { return table.name == "long"; });
  // The name must differ from the original's. Of and Named return the first entry that matches, so
  // a copy still called "long" could not be reached.
  longInputs.name = "long-inputs";
  longInputs.producer = TPatchTables::LongInputRows;
  longInputs.meaning = "the long table with two of each patch's inputs on every row";
  // Overwrites the function, title and arguments copied from the long table; otherwise two entries
  // would both claim read_mp.
  Offer(longInputs, "", "", "", "", {});  // read_mp(inputs = TRUE), not a face of its own
  // The two inputs are added at the end, so the first ten columns stay those of the long table in
  // the same order, and code that reads these by position works on either table.
  longInputs.columns.push_back(
      Number("carrying_capacity", U::kIndividuals, "the patch's carrying capacity K"));
  longInputs.columns.push_back(
      Number("initial_abundance", U::kIndividuals, "the patch's initial abundance"));
  tables.push_back(longInputs);
  // Made from many files' tables, so without a producer of one file's rows.
}

// The summary across files, and the replications' extremes.
void DeclareAcrossFilesAndReplications(std::vector<TTableDeclaration>& tables) {
  // The producer is null, so code that walks the catalog to make rows must test for it before
  // calling. The columns here are only the fixed part: the key columns of the summarised table are
  // put in front and differ from table to table. Over five files of which one has NA, n is 4 and
  // the sd divides by 3. The type 7 quantile interpolates, so for the values 1, 2, 3 and 4 q025 is
  // 1 + 3 * 0.025 = 1.075.
  tables.push_back(
      Declared(nullptr, "across-files",
               "one row a key and metric: a table's numbers summarised over the files that have "
               "them, led by the columns that name the table's rows (the year of the metrics)",
               {
                   {"metric", TCell::kText, U::kNone, "the column summarised"},
                   Whole("n", U::kNone, "the number of files with a value"),
                   Number("mean", U::kAsMetric, "their mean"),
                   Number("sd", U::kAsMetric, "their sample standard deviation (n - 1)"),
                   Number("min", U::kAsMetric, "the smallest"),
                   Number("q025", U::kAsMetric, "the 2.5% quantile (R's type 7)"),
                   Number("median", U::kAsMetric, "the median"),
                   Number("q975", U::kAsMetric, "the 97.5% quantile (R's type 7)"),
                   Number("max", U::kAsMetric, "the largest"),
               },
               kNotSummarised));
  // The line's number is the key. Since each column is sorted on its own, a summary across files
  // compares values of the same rank, not the same replication. For the same reason, differences
  // or ratios taken along a row say nothing about a single run.
  tables.push_back(Declared(
      TResultTables::ReplicationRows, "replications",
      "one row a line of \"Min.  Max.  Ter.\": the replications' smallest, largest and "
      "terminal total abundance. Each column is sorted on its own, so a row is not one "
      "replication's history: the columns are three samples",
      {
          Whole("replication", U::kNone, "the line's number, from 1"),
          Number("minimum", U::kIndividuals,
                 "a replication's smallest total abundance (the column sorted on its own)"),
          Number("maximum", U::kIndividuals,
                 "a replication's largest total abundance (the column sorted on its own)"),
          Number("terminal", U::kIndividuals,
                 "a replication's last total abundance (the column sorted on its own)"),
      },
      SummarisedBy(1)));
  Offer(tables.back(), "--replications",
        "write one row per line of \"Min.  Max.  Ter.\" instead: the replications' minimum, "
        "maximum and terminal total, each column sorted on its own",
        "mp_replications", "The replications' extremes: one row per line of \"Min.  Max.  Ter.\"",
        {});
}

// The status of a file.
void DeclareStatus(std::vector<TTableDeclaration>& tables) {
  // The results and complete columns are declared without the missing mark, since both can be
  // answered for a file that has no results. The counts, the date and the fault may be missing.
  // Damage found while reading is reported in the fault column and is not a reason to leave the
  // file out.
  tables.push_back(Declared(
      TResultTables::StatusRow, "status",
      "one row a file: whether it holds results, and whether they are complete (every "
      "section with the counts it must have, as reading checks them). A file without "
      "results, or with damaged ones, is a row, not a failure",
      {
          Logical("results", "whether the file holds simulation results"),
          Logical("complete", "whether it holds results and reads to its end without a fault"),
          MaybeWhole("replications", U::kNone, "the replications of the results header"),
          MaybeWhole("time_steps", U::kTimeSteps, "the lines of \"Pop. ALL\" read"),
          Text("simulated_at", "the date and time of the run, as the file writes it"),
          Text("fault", "what stopped the reading (NA when it read to its end)"),
      },
      kNotSummarised));
  // Set by position, so a change in the order of the members of TTableNeeds would alter its
  // meaning silently. The leading false says, as in kInputs, that results are not required; a file
  // without them could not have its row otherwise.
  tables.back().needs = {false, false, true};
  Offer(tables.back(), "--status",
        "write one row per file instead: whether it holds results, whether they are "
        "complete, the replications, time steps, date of the run and any fault",
        "mp_status", "Which model files have run: one row per file", {});
}

#ifdef TERNWICK_TOY_TABLE
// A test build's table (tests/toy): proves that one entry and its producer reach every
// face.
void DeclareToy(std::vector<TTableDeclaration>& tables) {
  // Captures nothing and works from its two arguments alone, as the producers named elsewhere in
  // the catalog do: it reads the input and passes finished rows to the sink one at a time.
  auto toyRows = [](const TTableInput& input, TRowSink& sink) {
    const TYearLabels labels = TYearLabels::Of(input.file, input.results, input.settings);
    // One row object is used again for each year. This holds up because all three columns are set
    // on each pass before the row is emitted, so no value of the year before is left in it.
    TRow cells(input.columns);
    for (const long year : TCentroidTools::MakeYearList(input.patches)) {
      // Declared inside the loop so that each year starts from 0.
      double sum = 0;
      for (const TPatch* patch : input.patches->GetPatchList()) {
        // FindYear gives a pointer that is null when the patch has no population for the year;
        // such a patch adds nothing to the sum. A patch at (10, 20) with a population of 5 adds 30
        // * 5 = 150.
        const double* population = patch->FindYear(year);
        if (population != nullptr) sum += (patch->GetX() + patch->GetY()) * *population;
      }
      // Cells are set by column name, so these names must match the ones declared for the table
      // below. The year of the loop is turned into a calendar year and a step by the labels, not
      // written as it is.
      cells.Set("year", TCell::Whole(labels.Year(year)));
      cells.Set("time_step", TCell::Whole(labels.Step(year)));
      cells.Set("x_plus_y", TCell::Number(sum));
      cells.Emit(sink);
    }
  };
  tables.push_back(Declared(toyRows, "toy",
                            "one row a time step: the sum over the patches of x + y times the "
                            "population",
                            {kYear, kTimeStep, Number("x_plus_y", U::kNone, "the sum")},
                            SummarisedBy(2)));
  Offer(tables.back(), "--toy", "write the toy table instead", "mp_toy", "The toy table",
        {"start_year"});
}
#endif

// Collects the entries in the order of the calls, which is the order in which All lists them and
// in which Named names them in its error message. Reordering the calls is visible there, and
// DeclarePatchYears has to stay ahead of DeclareSummaryAndSettings.
std::vector<TTableDeclaration> Declare() {
  std::vector<TTableDeclaration> tables;
  DeclareMetrics(tables);
  DeclarePatchYears(tables);
  DeclareAbout(tables);
  DeclareInputsAndRisk(tables);
  // Copies the "long" entry that DeclarePatchYears added above, so it cannot be moved before that
  // call.
  DeclareSummaryAndSettings(tables);
  DeclareAcrossFilesAndReplications(tables);
  DeclareStageBlock(tables);
  DeclareMatrixSummary(tables);
  DeclareStableStagesAndElasticities(tables);
  DeclareThreat(tables);
  DeclareStatus(tables);
  DeclareRunSections(tables);
#ifdef TERNWICK_TOY_TABLE
  // Added after all the others, so the tables of the ordinary build keep their places when the
  // test table is compiled in.
  DeclareToy(tables);
#endif
  return tables;
}

}  // namespace

// The list is built on the first call and not changed afterwards, so references into it stay valid
// until the program ends. The language makes the initialisation of a local static happen once even
// if several threads call at the same time. The shared columns, such as kYear, are objects at
// namespace scope that the building copies, so the first call must come after they have been
// initialised, not from another file's static initialiser.
const std::vector<TTableDeclaration>& TTableCatalog::All() {
  static const std::vector<TTableDeclaration> tables = Declare();
  return tables;
}

// Finds the entry by comparing names one after the other and returns a reference into the list of
// All, not a copy. A table identifier whose name has no entry ends in std::invalid_argument, so a
// new identifier needs its Declared entry under exactly the same name.
const TTableDeclaration& TTableCatalog::Of(TRangeTable table) {
  for (const TTableDeclaration& declaration : All()) {
    if (declaration.name == table.Name()) return declaration;
  }
  throw std::invalid_argument("TTableCatalog::Of: no table is called " + std::string(table.Name()));
}

// The reverse way to Of: from a name to the table's identifier. The comparison is exact, including
// case and hyphens, so "patch-list" is found and "Patch_List" is not. The names passed over are
// gathered during the search, so that on failure the list for the message is already complete; a
// match returns early and drops them.
TRangeTable TTableCatalog::Named(const std::string& name) {
  std::string names;
  for (const TTableDeclaration& declaration : All()) {
    if (declaration.name == name) return declaration.Table();
    // The separator goes before each name except the first, giving "metrics, patches, long" and so
    // on without a comma at the end. The parentheses are needed because + binds tighter than the
    // conditional operator.
    names += (names.empty() ? "" : ", ") + declaration.name;
  }
  throw TArgumentError("No table is called '" + name + "'; the tables are " + names);
}

// The levels run from the mildest to the most severe, so a level's place in the vector is its
// rank: none is 0 and CR is 3. The order must agree with the one that UnitName writes out for
// kRedListCategory, and with the texts that the category columns hold.
const std::vector<std::string>& TTableCatalog::CategoryLevels() {
  static const std::vector<std::string> levels = {"none", "VU", "EN", "CR"};
  return levels;
}

// Gives the type as a word for people and documentation. The kind decides first, and for texts the
// unit refines it. The result is a string literal, so the caller need not copy or free it.
const char* TTableCatalog::TypeName(const TTableColumn& column) {
  switch (column.kind) {
    case TCell::kWhole:
      return "whole";
    case TCell::kLogical:
      return "logical";
    case TCell::kText:
      // Dates and categories are stored as plain text cells, and the unit is what tells them
      // apart. Thus simulated_at_time, with kDateTime, is a "date-time", while simulated_at, which
      // has no unit, is a "text".
      return column.unit == TColumnUnit::kDateTime          ? "date-time"
             : column.unit == TColumnUnit::kRedListCategory ? "category"
                                                            : "text";
    // Catches kNumber together with any kind not named above, so a new kind would be called a
    // number until it gets a case.
    default:
      return "number";
  }
}

// Gives the unit as text for display, again as literals that outlive the call. The three units of
// time are distinct: kYear labels a calendar year, kYears a length in years and kTimeSteps a
// length or place counted in steps of the run. Units without a case, kNone among them, fall to the
// default.
const char* TTableCatalog::UnitName(TColumnUnit unit) {
  switch (unit) {
    case TColumnUnit::kYear:
      return "year";
    case TColumnUnit::kPatches:
      return "patches";
    case TColumnUnit::kIndividuals:
      return "individuals";
    case TColumnUnit::kLength:
      return "map unit";
    case TColumnUnit::kArea:
      // The superscript is not an ASCII character and takes more than one byte in UTF-8, so code
      // that pads or cuts these names must not count bytes as characters.
      return "map unit²";
    case TColumnUnit::kSpeed:
      return "map unit/year";
    case TColumnUnit::kDegrees:
      return "degree";
    case TColumnUnit::kDateTime:
      // For a date the unit states the format of the text, since the cell itself is a string.
      return "ISO 8601";
    case TColumnUnit::kAsMetric:
      // In the summary across files the unit changes from row to row: it is that of the column
      // named in the row's metric cell, so no fixed unit can be given here.
      return "the metric's";
    case TColumnUnit::kTimeSteps:
      return "time steps";
    case TColumnUnit::kYears:
      return "years";
    case TColumnUnit::kShare:
      return "share";
    case TColumnUnit::kCells:
      return "cells";
    case TColumnUnit::kRedListCategory:
      // States the order of the categories in place of a unit, so that a reader of the column's
      // description can rank the texts. It repeats the order of CategoryLevels by hand, and a
      // change to one has to be made in the other.
      return "none < VU < EN < CR";
    default:
      return "";
  }
}

}  // namespace ternwick
