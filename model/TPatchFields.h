#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ternwick {

// One field of a patch line of a model file: its place, its name, how it is written, what
// its number counts, its meaning and the values an edit may set. TPatchFields holds them
// all; the reader's checks, the tables of inputs, the editor and the design take the
// fields from there, so a field named or made editable is one row of that description.
struct TPatchField {
  // How the field is written: a text (a name), a code of letters, TRUE or FALSE, a
  // number, or a number or the name of a file of a yearly series in its place.
  enum class TKind { kText, kCode, kLogical, kNumber, kNumberOrSeries };
  // What a number counts, for its unit in the tables.
  enum class TQuantity { kNone, kLength, kIndividuals, kTimeSteps };

  size_t position;  // from 0
  const char* name;
  TKind kind;
  TQuantity quantity;
  const char* meaning;
  // The values an edit may set: whole numbers only, 0 or more, or from 0 to 1.
  bool whole;
  bool nonNegative;
  bool probability;
};

class TPatchFields {
 public:
  // The 27 fields of a patch line, by position, from the name (0) to
  // relative_variability_survival (26).
  static const std::vector<TPatchField>& All();
  // The field called `name`; null when none is.
  static const TPatchField* Find(std::string_view name);
  // The position of the field called `name`, which must be one of All()'s.
  static size_t Position(std::string_view name);
};

}  // namespace ternwick
