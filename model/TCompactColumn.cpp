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
  return width == 1   ? std::numeric_limits<std::int8_t>::min()
         : width == 2 ? std::numeric_limits<std::int16_t>::min()
                      : std::numeric_limits<std::int32_t>::min();
}

long Read(const unsigned char* at, int width) {
  if (width == 1) return static_cast<std::int8_t>(*at);
  if (width == 2) {
    std::int16_t value;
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

void TCompactColumn::Builder::AddDecimal(long digits, int scale) {
  entries_.push_back({digits, 0.0, static_cast<signed char>(scale)});
}

void TCompactColumn::Builder::AddDouble(double value) { entries_.push_back({0, value, -1}); }

void TCompactColumn::Builder::AddMissing() { entries_.push_back({0, 0.0, -2}); }

void TCompactColumn::Builder::Clear() { entries_.clear(); }

TCompactColumn TCompactColumn::Builder::Build() const {
  TCompactColumn column;
  column.size_ = entries_.size();
  // The common scale, and whether every present entry is a decimal that fits 4 bytes.
  bool decimals = true;
  int scale = 0;
  for (const Entry& e : entries_) {
    if (e.scale == -1) decimals = false;
    if (e.scale > scale) scale = e.scale;
  }
  long largest = 0;
  std::vector<long> scaled;
  if (decimals) {
    scaled.reserve(entries_.size());
    const long limit = std::numeric_limits<std::int32_t>::max();
    for (const Entry& e : entries_) {
      if (e.scale == -2) {
        scaled.push_back(0);
        continue;
      }
      long value = e.digits;
      for (int k = e.scale; k < scale && decimals; ++k) {
        decimals = value < limit / 10 && value > -limit / 10;
        value *= 10;
      }
      decimals = decimals && value < limit && value > -limit;
      if (!decimals) break;
      largest = std::max(largest, value < 0 ? -value : value);
      scaled.push_back(value);
    }
  }
  if (!decimals) {
    column.width_ = 8;
    column.bytes_.resize(entries_.size() * sizeof(double));
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      const double value = e.scale == -2   ? std::nan("")
                           : e.scale == -1 ? e.value
                                           : TNumberTools::DecimalValue(e.digits, e.scale);
      std::memcpy(&column.bytes_[i * sizeof(double)], &value, sizeof value);
    }
    return column;
  }
  column.width_ = largest < 128 ? 1 : largest < 32768 ? 2 : 4;
  column.scale_ = scale;
  column.bytes_.resize(entries_.size() * static_cast<size_t>(column.width_));
  for (size_t i = 0; i < entries_.size(); ++i) {
    const long value = entries_[i].scale == -2 ? MissingMark(column.width_) : scaled[i];
    Write(&column.bytes_[i * static_cast<size_t>(column.width_)], column.width_, value);
  }
  return column;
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
