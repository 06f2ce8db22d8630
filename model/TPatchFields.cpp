/*
 * Describes the columns of a patch record in one fixed table and looks them up by name. All builds
 * the table on its first call, Find scans it, and Position turns a name into a column number
 * through Find. The two lookups differ in how they treat an unknown name: Find returns null,
 * Position throws.
 */
#include "model/TPatchFields.h"

#include <stdexcept>
#include <string>

namespace ternwick {

// The table is a function-local static, so it is built once, even when threads make the first call
// together, and the reference stays valid until the program shuts down. The last three values of a
// row are adjacent booleans, so swapping two of them still compiles and silently changes the rules
// for that field.
const std::vector<TPatchField>& TPatchFields::All() {
  using K = TPatchField::TKind;
  using Q = TPatchField::TQuantity;
  // position, name, kind, quantity, meaning, whole, 0 or more, probability
  static const std::vector<TPatchField> fields = {
      {0, "name", K::kText, Q::kNone, "the patch's name", false, false, false},
      {1, "x", K::kNumber, Q::kLength, "the patch's x coordinate", false, false, false},
      {2, "y", K::kNumber, Q::kLength, "the patch's y coordinate", false, false, false},
      {3, "initial_abundance", K::kNumber, Q::kIndividuals, "the initial abundance", true, true,
       false},
      {4, "density_dependence", K::kCode, Q::kNone,
       "the type of density dependence: EX, CE, BH, LO, ...", false, false, false},
      {5, "rmax", K::kNumber, Q::kNone, "the maximum growth rate", false, false, false},
      {6, "carrying_capacity", K::kNumber, Q::kIndividuals, "the carrying capacity K", true,
       true, false},
      {7, "k_sd", K::kNumber, Q::kIndividuals, "the standard deviation of K", false, true,
       false},
      {8, "allee", K::kNumber, Q::kNone, "the Allee parameter", false, false, false},
      {9, "k_change", K::kNumberOrSeries, Q::kNone,
       "the yearly change of K, when the field is a number", false, false, false},
      {10, "dispersal_source_dd", K::kNumber, Q::kNone,
       "the effect of source abundance on dispersal", false, false, false},
      {11, "catastrophe1_multiplier", K::kNumberOrSeries, Q::kNone,
       "the local multiplier of catastrophe 1", false, false, false},
      {12, "catastrophe1_probability", K::kNumberOrSeries, Q::kNone,
       "the local probability of catastrophe 1", false, false, true},
      {13, "include_in_total", K::kLogical, Q::kNone,
       "whether the patch counts in the total (TRUE or FALSE)", false, false, false},
      {14, "stage_matrix", K::kText, Q::kNone, "the name of the stage matrix", false, false,
       false},
      {15, "relative_fecundity", K::kNumberOrSeries, Q::kNone, "the relative fecundity", false,
       false, false},
      {16, "relative_survival", K::kNumberOrSeries, Q::kNone, "the relative survival", false,
       false, false},
      {17, "local_threshold", K::kNumber, Q::kIndividuals, "the local extinction threshold",
       false, true, false},
      {18, "catastrophe2_multiplier", K::kNumberOrSeries, Q::kNone,
       "the local multiplier of catastrophe 2", false, false, false},
      {19, "catastrophe2_probability", K::kNumberOrSeries, Q::kNone,
       "the local probability of catastrophe 2", false, false, true},
      {20, "sd_matrix", K::kText, Q::kNone, "the name of the sd matrix", false, false, false},
      {21, "dispersal_target_k", K::kNumber, Q::kIndividuals,
       "the target K below which dispersal is reduced", false, true, false},
      {22, "time_since_catastrophe1", K::kNumber, Q::kTimeSteps, "the time since catastrophe 1",
       true, false, false},
      {23, "time_since_catastrophe2", K::kNumber, Q::kTimeSteps, "the time since catastrophe 2",
       true, false, false},
      {24, "relative_dispersal", K::kNumberOrSeries, Q::kNone, "the relative dispersal", false,
       false, false},
      {25, "relative_variability_fecundity", K::kNumberOrSeries, Q::kNone,
       "the relative variability of fecundity", false, false, false},
      {26, "relative_variability_survival", K::kNumberOrSeries, Q::kNone,
       "the relative variability of survival", false, false, false},
  };
  // Each row states its own position, which here equals its index, 0 to 26. A row added in the
  // middle therefore needs every later number raised by hand. The fields counted in individuals
  // are exactly those flagged as 0 or more, while the two probabilities carry only their own flag.
  return fields;
}

// The pointer leads into the static table, so callers must not free it.
const TPatchField* TPatchFields::Find(std::string_view name) {
  for (const TPatchField& field : All()) {
    // The match is exact and case-sensitive: "rmax" finds position 5, "Rmax" finds nothing. Names
    // must stay unique, since the first match wins.
    if (name == field.name) return &field;
  }
  return nullptr;
}

size_t TPatchFields::Position(std::string_view name) {
  const TPatchField* field = Find(name);
  if (field == nullptr) {
    // A logic_error marks an unknown name as a mistake in the calling code; use Find where a name
    // may legitimately be absent. The view is copied into a string because the message is joined
    // with +.
    throw std::logic_error("TPatchFields::Position: no field is called " + std::string(name));
  }
  return field->position;
}

}  // namespace ternwick
