/*
 * Stores a column of numbers in 1, 2, 4 or 8 bytes an entry, choosing the narrowest width that
 * holds them all. The builder gathers digits and a scale for each entry; Build then brings the
 * decimals to one common scale as integers, or falls back to doubles for the whole column. Reading
 * reverses this: an integer equal to the width's missing mark gives NaN, another is divided out
 * through TNumberTools::DecimalValue. At width 8 the scale is not used and NaN itself means
 * missing.
 */
#include "model/TCompactColumn.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "model/TNumberTools.h"

namespace ternwick {

namespace {

// The integer kept for a missing entry at each width.
long MissingMark(int width) {
  // The lowest value of each width can stand for missing because Build admits magnitudes only up
  // to 127, 32767 or just under the 4-byte maximum.
  return width == 1   ? std::numeric_limits<std::int8_t>::min()
         : width == 2 ? std::numeric_limits<std::int16_t>::min()
                      : std::numeric_limits<std::int32_t>::min();
}

long Read(const unsigned char* at, int width) {
  if (width == 1) return static_cast<std::int8_t>(*at);
  if (width == 2) {
    std::int16_t value;
    // Copied bytewise, since a byte buffer viewed through a wider integer pointer would break the
    // aliasing rules.
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  std::int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Write(unsigned char* at, int width, long value) {
  if (width == 1) {
    *at = static_cast<unsigned char>(static_cast<std::int8_t>(value));
  } else if (width == 2) {
    const auto narrow = static_cast<std::int16_t>(value);
    std::memcpy(at, &narrow, sizeof narrow);
  } else {
    const auto narrow = static_cast<std::int32_t>(value);
    std::memcpy(at, &narrow, sizeof narrow);
  }
}

}  // namespace

// The digits slot holds the raw bits here, and kDouble in the scale slot says so. A single such
// entry makes Build store the whole column as doubles.
void TCompactColumn::Builder::AddDouble(double value) {
  long bits;
  static_assert(sizeof bits == sizeof value, "a long holds a double's bits");
  std::memcpy(&bits, &value, sizeof value);
  digits_.push_back(bits);
  scales_.push_back(kDouble);
  doubles_ = true;
  ++present_;
}

TCompactColumn TCompactColumn::Builder::Build() const {
  TCompactColumn column;
  const size_t count = digits_.size();
  column.size_ = count;
  // Every present entry scaled to the common scale must fit 4 bytes, or all are doubles.
  const long limit = std::numeric_limits<std::int32_t>::max();
  bool decimals = !doubles_;
  long largest = 0;
  for (size_t i = 0; i < count && decimals; ++i) {
    if (scales_[i] == kMissing) continue;
    long value = digits_[i] < 0 ? -digits_[i] : digits_[i];
    // Stopping at the limit keeps the product within a long, however large the common scale.
    for (int k = scales_[i]; k < scale_ && value < limit; ++k) value *= 10;
    if (value >= limit) decimals = false;
    if (value > largest) largest = value;
  }
  if (!decimals) {
    column.width_ = 8;
    column.bytes_.resize(count * sizeof(double));
    for (size_t i = 0; i < count; ++i) {
      double value;
      if (scales_[i] == kMissing) {
        value = std::nan("");
      } else if (scales_[i] == kDouble) {
        std::memcpy(&value, &digits_[i], sizeof value);
      } else {
        value = TNumberTools::DecimalValue(digits_[i], scales_[i]);
      }
      std::memcpy(&column.bytes_[i * sizeof(double)], &value, sizeof value);
    }
    return column;
  }
  // With 12.5 (125, scale 1) and 0.25 (25, scale 2) at common scale 2, the integers are 1250 and
  // 25, so each entry takes 2 bytes.
  column.width_ = largest < 128 ? 1 : largest < 32768 ? 2 : 4;
  column.scale_ = scale_;
  column.bytes_.resize(count * static_cast<size_t>(column.width_));
  unsigned char* at = column.bytes_.data();
  for (size_t i = 0; i < count; ++i) {
    long value = MissingMark(column.width_);
    if (scales_[i] != kMissing) {
      value = digits_[i];
      // Cannot overflow: the first pass has shown that each scaled entry fits.
      for (int k = scales_[i]; k < scale_; ++k) value *= 10;
    }
    Write(at, column.width_, value);
    at += column.width_;
  }
  return column;
}

void TCompactColumn::CopyTo(size_t from, size_t count, double* out) const {
  if (width_ == 8) {
    // The guard keeps an empty column from indexing bytes it does not have.
    if (count > 0) std::memcpy(out, &bytes_[from * sizeof(double)], count * sizeof(double));
    return;
  }
  // One loop a width, so that the loop holds no test of it.
  const long missing = MissingMark(width_);
  const unsigned char* at = bytes_.data() + from * static_cast<size_t>(width_);
  // Advances the shared position by the width after each entry.
  auto copy = [&](auto read, size_t step) {
    for (size_t i = 0; i < count; ++i, at += step) {
      const long value = read(at);
      out[i] = value == missing ? std::nan("") : TNumberTools::DecimalValue(value, scale_);
    }
  };
  if (width_ == 1) {
    copy([](const unsigned char* p) { return static_cast<long>(static_cast<std::int8_t>(*p)); }, 1);
  } else if (width_ == 2) {
    copy([](const unsigned char* p) { return Read(p, 2); }, 2);
  } else {
    copy([](const unsigned char* p) { return Read(p, 4); }, 4);
  }
}

bool TCompactColumn::Has(size_t i) const {
  if (width_ == 8) return !std::isnan(At(i));
  return Read(&bytes_[i * static_cast<size_t>(width_)], width_) != MissingMark(width_);
}

double TCompactColumn::At(size_t i) const {
  if (width_ == 8) {
    double value;
    std::memcpy(&value, &bytes_[i * sizeof(double)], sizeof value);
    return value;
  }
  const long value = Read(&bytes_[i * static_cast<size_t>(width_)], width_);
  if (value == MissingMark(width_)) return std::nan("");
  return TNumberTools::DecimalValue(value, scale_);
}

}  // namespace ternwick
