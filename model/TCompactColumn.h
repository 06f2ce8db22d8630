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
    // The number digits / 10^scale (scale 0 to 15, |digits| below 10^15).
    void AddDecimal(long digits, int scale) {
      digits_.push_back(digits);
      scales_.push_back(static_cast<signed char>(scale));
      if (scale > scale_) scale_ = scale;
      ++present_;
    }
    // A number that is no short decimal.
    void AddDouble(double value);
    void AddMissing() {
      digits_.push_back(0);
      scales_.push_back(kMissing);
    }
    // True when some entry is present.
    bool HasAny() const { return present_ > 0; }
    TCompactColumn Build() const;

   private:
    static constexpr signed char kDouble = -1;  // `digits` holds the bits of a double
    static constexpr signed char kMissing = -2;
    // Entry i is digits_[i] / 10^scales_[i], or as the marks say. Two arrays rather
    // than one of pairs: each addition is then two plain stores.
    std::vector<long> digits_;
    std::vector<signed char> scales_;
    size_t present_ = 0;
    bool doubles_ = false;
    int scale_ = 0;
  };

  TCompactColumn() = default;

  size_t Size() const { return size_; }

  // Entry `i` (below Size()); NaN when it is missing.
  double At(size_t i) const;

  // Entries `from` to `from + count - 1` (all below Size()) into `out`, as At gives them.
  void CopyTo(size_t from, size_t count, double* out) const;

  // True when entry `i` is present.
  bool Has(size_t i) const;

 private:
  size_t size_ = 0;
  int width_ = 1;  // bytes an entry: 1, 2 or 4 (scaled decimals) or 8 (doubles)
  int scale_ = 0;
  std::vector<unsigned char> bytes_;
};

}  // namespace ternwick
