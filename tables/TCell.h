#pragma once

#include <string_view>

namespace ternwick {

// One cell of a table row. Texts are views of text that outlives the row's delivery.
struct TCell {
  // A logical cell holds 0 (false) or 1 (true) in `whole`.
  enum Kind { kWhole, kNumber, kText, kMissing, kLogical } kind;
  long whole = 0;
  double number = 0;
  std::string_view text;

  static TCell Whole(long value) { return {kWhole, value, 0, {}}; }
  static TCell Number(double value) { return {kNumber, 0, value, {}}; }
  static TCell Text(std::string_view value) { return {kText, 0, 0, value}; }
  static TCell Missing() { return {kMissing, 0, 0, {}}; }
  static TCell Logical(bool value) { return {kLogical, value ? 1 : 0, 0, {}}; }
  // NaN is missing.
  static TCell Maybe(double value);
  // The empty text is missing.
  static TCell TextOrMissing(std::string_view value);
};

}  // namespace ternwick
