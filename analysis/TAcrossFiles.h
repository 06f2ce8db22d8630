#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ternwick {

// Summarises a table's numbers over many files, the way replicate runs are summarised:
// rows are matched across the files by their key (a year, a threshold, a patch), and
// each number column of the rows of one key is summarised over the files that have a
// value there. Knows nothing of tables: a row is its key and its numbers.
class TAcrossFiles {
 public:
  // One cell of a key: missing, a number or a text. Keys sort missing first, then by
  // number, then by text.
  struct KeyCell {
    bool missing = false;
    double number = 0;
    std::string text;
    bool operator<(const KeyCell& other) const;
  };
  using Key = std::vector<KeyCell>;

  // The summary of one column at one key: how many files have a value, their mean and
  // sample sd (n - 1), smallest, 2.5% quantile, median, 97.5% quantile (R's type 7) and
  // largest. NaN where there are too few values.
  struct Summary {
    size_t n = 0;
    double mean, sd, min, q025, median, q975, max;
  };

  // The summary of `values` (NaN is no value and is passed over).
  static Summary Summarise(std::vector<double> values);

  // Adds one file's row: its key and the numbers of its number columns, in the order of
  // the columns (NaN where the row has none).
  void Add(const Key& key, const std::vector<double>& numbers);

  // Adds every row of `other` (another file's), after the rows added so far.
  void Merge(const TAcrossFiles& other);

  // Each key in order, and for each of its columns (by position) the summary.
  void ForEach(const std::function<void(const Key&, size_t, const Summary&)>& visit) const;

  bool Empty() const { return values_.empty(); }

 private:
  std::map<Key, std::vector<std::vector<double>>> values_;
};

}  // namespace ternwick
