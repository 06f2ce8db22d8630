#pragma once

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
  // A field as a logical: 1 for TRUE, 0 for FALSE (either case), -1 for anything else.
  static int Logical(std::string_view field);
};

}  // namespace ternwick
