/*
 * Checks that a compact column of numbers gives back, bit for bit, the doubles its texts parse to.
 * Fixed columns and 300 random ones take the same path: Add feeds each text to a Builder, Build
 * makes the column, and its entries are read one by one with At and in runs with CopyTo. An empty
 * text stands for a missing entry, which reads as NaN and for which Has is false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/TCompactColumn.h"
#include "model/TNumberTools.h"

using namespace ternwick;

namespace {

// Adds `text` to `column` as the reader does: a short decimal, another number, or missing.
void Add(TCompactColumn::Builder& column, const std::string& text) {
  long digits = 0;
  int scale = 0;
  if (text.empty()) {
    column.AddMissing();
  } else if (TNumberTools::ParseShortDecimal(text, digits, scale)) {
    column.AddDecimal(digits, scale);
  } else {
    column.AddDouble(TNumberTools::ParseDouble(text));
  }
}

// Compares bytes, not values, so 0 and -0 differ here although == takes them as equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TCompactColumnTest, EveryEntryReadsBackAsTheDoubleOfItsText) {
  std::mt19937 random(4);
  const std::vector<std::vector<std::string>> fixed = {
      {"1", "12.5", "", "0.001", "-3"},  // one common scale
      {"1e5", "2", ""},                  // an exponent: doubles
      {"-0", "0"},                       // -0 keeps its sign
      {"123456789012345", "0.5"},        // too wide for 4 bytes at scale 1
      {"nan", "inf", "7"},
      {"", ""},
  };
  std::vector<std::vector<std::string>> columns = fixed;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    const int count = static_cast<int>(random() % 50);
    for (int i = 0; i < count; ++i) {
      const auto kind = static_cast<unsigned>(random() % 10);
      const long whole = static_cast<long>(random() % (kind < 3 ? 100 : 100000));
      std::string text = std::to_string(whole);
      // Kinds 1, 3, 5 and 7 get a fraction of up to three digits; kind 8 can give "-0" when the
      // whole part is 0.
      if (kind % 2 == 1) text += "." + std::to_string(random() % 1000);
      if (kind == 9) text = "";
      if (kind == 8) text = "-" + text;
      texts.push_back(text);
    }
    columns.push_back(texts);
  }
  for (const auto& texts : columns) {
    TCompactColumn::Builder builder;
    for (const std::string& text : texts) Add(builder, text);
    const TCompactColumn column = builder.Build();
    ASSERT_EQ(column.Size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].empty()) {
        EXPECT_TRUE(std::isnan(column.At(i)) && !column.Has(i));
      } else if (!std::isnan(TNumberTools::ParseDouble(texts[i]))) {
        EXPECT_TRUE(SameBits(column.At(i), TNumberTools::ParseDouble(texts[i]))) << texts[i];
      }
    }
    // A run copied at once reads as entry after entry, from any start.
    for (size_t from = 0; from < texts.size(); from += 1 + texts.size() / 3) {
      // Starts are 1 + size / 3 apart and each run goes to the end: a column of 49 entries is
      // copied from 0, 17 and 34.
      std::vector<double> copied(texts.size() - from);
      column.CopyTo(from, copied.size(), copied.data());
      for (size_t i = 0; i < copied.size(); ++i) {
        const double at = column.At(from + i);
        EXPECT_TRUE(SameBits(copied[i], at) || (std::isnan(copied[i]) && std::isnan(at)));
      }
    }
  }
}

}  // namespace
