#pragma once

#include <cstddef>
#include <vector>

namespace ternwick {

// A column of numbers read from a model file, each present or missing, kept small: when
// every present number is a short decimal (TNumberTools::ParseShortDecimal) they share
// one decimal scale and take 1, 2 or 4 bytes each; otherwise 8 bytes (a double). Every
// number reads back as exactly the double that ParseDouble gives for its text.
class TCompactColumn {
 public:
  // Collects a column's entries in order, then packs them.
  class Builder {
   public:
    void AddDecimal(long digits, int scale);  // the number digits / 10^scale
    void AddDouble(double value);             // a number that is no short decimal
    void AddMissing();
    void Clear();
    TCompactColumn Build() const;

   private:
    struct Entry {
      long digits;
      double value;
      signed char scale;  // -1: a double in `value`; -2: missing
    };
    std::vector<Entry> entries_;
  };

  TCompactColumn() = default;

  size_t Size() const { return size_; }

  // Entry `i` (below Size()); NaN when it is missing.
  double At(size_t i) const;

  // True when entry `i` is present.
  bool Has(size_t i) const;

 private:
  size_t size_ = 0;
  int width_ = 1;  // bytes an entry: 1, 2 or 4 (scaled decimals) or 8 (doubles)
  int scale_ = 0;
  std::vector<unsigned char> bytes_;
};

}  // namespace ternwick
