#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ternwick {

// The fields of a patch line of a model file, by position (name, x, y, initial
// abundance, ...): fields are separated by commas, and the 28th, the last, holds
// everything after the 27th comma. Views into the line, which the caller keeps.
class TPatchLine {
 public:
  static constexpr size_t kFields = 28;

  // The fields of `line`, at most kFields; fewer when the line has fewer commas.
  static std::vector<std::string_view> Fields(std::string_view line);
  // Field `k` (from 0) of `line`, without the spaces around it; empty when the line has
  // fewer fields.
  static std::string_view Field(std::string_view line, size_t k);
  // A field as a number: NaN when it is empty or not one whole number.
  static double Number(std::string_view field);
  // A field as a logical: 1 for TRUE, 0 for FALSE, -1 for anything else (True too).
  static int Logical(std::string_view field);

  // The names of the 27 fields, from the name (0) to relative_variability_survival (26),
  // as TPatchFields describes them; "extra" past them.
  static const char* FieldName(size_t k);
  // Whether field `k` (from 0) may name a file of a yearly series in place of a number
  // (TPatchField::TKind::kNumberOrSeries): k_change, the catastrophes' multipliers and
  // probabilities, the relative fecundity, survival and dispersal, and the relative
  // variabilities.
  static bool IsSeriesField(size_t k);
  // A field as a series file's name: the field as written when it is not empty and does
  // not read as one number; empty otherwise.
  static std::string_view SeriesFile(std::string_view field);
  // What is wrong with a patch line of the program's layout, field by field, by the kinds
  // of TPatchFields; empty when it is sound. A sound line has at least 27 fields; its
  // code (field 5, the density dependence) is letters, its logical (field 14) TRUE or
  // FALSE, and its numbers (fields 2-4, 6-9, 11, 18 and 22-24, from 1) each one finite
  // decimal number or empty. The series fields may hold anything; the names anything.
  static std::string LayoutFault(std::string_view line);
  // Whether `word` is one finite number in plain decimal notation, as model files write
  // numbers ("12", "-0.5", "1.5e3"; not "0x10", "inf", "nan" or "1e400").
  static bool IsFiniteDecimal(std::string_view word);
};

}  // namespace ternwick
