/*
 * Describes the named setting lines in one constant table and answers lookups by scanning it. Find
 * and EditableNames both go through All, so a new row reaches them without further change.
 */
#include "model/TSettingLines.h"

namespace ternwick {

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. Rows are filled by position, in the order of TSettingLine's
// members: time_step_size has least 0 with leastExcluded true, so 0 itself is refused.
const std::vector<TSettingLine>& TSettingLines::All() {
  using K = TSettingLine::TKind;
  // The words the corpus of real files writes: line 27 "Lognormal,0" or "Normal,0"; line
  // 34 CE, BH, LO or EX.
  static const std::vector<TSettingLine> lines = {
      {7, "replications", K::kWhole, "the number of replications of a run", true, 1, false, {}},
      {8, "duration", K::kWhole, "the number of time steps of a run", true, 1, false, {}},
      {26, "density_dependence_affects", K::kChoice,
       "the vital rates that density dependence affects", false, 0, false,
       {"all vital rates", "fecundities"}},
      {27, "stochasticity_distribution", K::kChoice,
       "the distribution of the environmental variation of the vital rates", true, 0, false,
       {"Lognormal", "Normal"}},
      {33, "density_dependence_by_population", K::kChoice,
       "whether each population's patch line gives its density dependence (Yes), or line 34 "
       "gives it for all (No)",
       false, 0, false, {"Yes", "No"}},
      {34, "density_dependence_all", K::kChoice,
       "the density dependence of every population when line 33 is No: CE (ceiling), BH "
       "(Beverton-Holt), LO (logistic) or EX (exponential)",
       true, 0, false, {"CE", "BH", "LO", "EX"}},
      {36, "time_step_size", K::kNumber, "the size of a time step, in time_step_unit", true, 0,
       true, {}},
      {37, "time_step_unit", K::kChoice, "the unit of a time step", false, 0, false,
       {"years"}},
#ifdef TERNWICK_TOY_TABLE
      // A test build's editable line, which reaches the editor and the design by this row.
      {42, "toy_setting", K::kNumber, "a setting of the test build", true, 0, false, {}},
#endif
  };
  return lines;
}

const TSettingLine* TSettingLines::Find(std::string_view name) {
  for (const TSettingLine& line : All()) {
    // Compares the characters, not the pointers, and case matters.
    if (name == line.name) return &line;
  }
  return nullptr;
}

std::string TSettingLines::EditableNames() {
  std::string names;
  for (const TSettingLine& line : All()) {
    // The separator goes before each name but the first, so the result starts "replications,
    // duration, stochasticity_distribution" and skips the lines that are not editable.
    if (line.editable) names += (names.empty() ? "" : ", ") + std::string(line.name);
  }
  return names;
}

}  // namespace ternwick
