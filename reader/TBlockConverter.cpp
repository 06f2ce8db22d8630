#include "reader/TBlockConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/TCompactColumn.h"
#include "model/TMutex.h"
#include "model/TNumberTools.h"
#include "model/TPatchStatistics.h"
#include "model/TWorkers.h"
#include "reader/TReadTools.h"

namespace ternwick {

namespace {

// The common word of a data line, a plain decimal (TNumberTools::ScanPlainDecimal) and
// nothing else: its digits and how many follow the point. False for any other word.
inline bool ReadPlainDecimal(std::string_view word, long& digits, int& scale) {
  unsigned long value = 0;
  const char* end = word.data() + word.size();
  if (TNumberTools::ScanPlainDecimal(word.data(), end, value, scale) != end) return false;
  digits = static_cast<long>(value);
  return true;
}

// The number of a word as ParseDouble reads it; a plain decimal's value comes from
// DecimalValue, which gives exactly ParseDouble's.
inline double WordValue(std::string_view word) {
  long digits = 0;
  int scale = 0;
  if (ReadPlainDecimal(word, digits, scale)) return TNumberTools::DecimalValue(digits, scale);
  return TNumberTools::ParseDouble(word);
}

// Adds the number of `word` to a column: a short decimal, another number, or missing.
inline void AddToColumn(std::string_view word, TCompactColumn::Builder& column) {
  if (word.empty()) {
    column.AddMissing();
    return;
  }
  long digits = 0;
  int exponent = 0;
  if (ReadPlainDecimal(word, digits, exponent) ||
      TNumberTools::ParseShortDecimal(word, digits, exponent)) {
    column.AddDecimal(digits, exponent);
  } else if (TNumberTools::StartsWithNumber(word)) {
    column.AddDouble(TNumberTools::ParseDouble(word));
  } else {
    column.AddMissing();
  }
}

// The numbers of one patch block as they are gathered: the statistics' columns.
struct BlockNumbers {
  TCompactColumn::Builder sd;
  TCompactColumn::Builder min;
  TCompactColumn::Builder max;
  bool anyStatistic = false;
};

// Stores the numbers of one checked data line of `patch`'s block: its population under
// `year` and, when kept, the next three words as its statistics. `word` is the line's
// first word.
inline void ConvertDataLine(TPatch* patch, long year, std::string_view line, std::string_view word,
                            bool keepStatistics, BlockNumbers& numbers) {
  patch->SetYear(year, WordValue(word));
  if (!keepStatistics) return;
  // The next three words, in one pass over the rest of the line.
  const char* p = word.data() + word.size();
  const char* const end = line.data() + line.size();
  TCompactColumn::Builder* columns[3] = {&numbers.sd, &numbers.min, &numbers.max};
  for (TCompactColumn::Builder* column : columns) {
    while (p != end && *p == ' ') ++p;
    const char* start = p;
    while (p != end && *p != ' ') ++p;
    AddToColumn(std::string_view(start, static_cast<size_t>(p - start)), *column);
  }
  numbers.anyStatistic = numbers.anyStatistic || numbers.sd.HasAny();
}

// Gives `patch` the statistics of its block, when it has any.
inline void FinishBlock(TPatch* patch, long startYear, const BlockNumbers& numbers) {
  if (numbers.anyStatistic) {
    patch->SetStatistics(std::make_unique<TPatchStatistics>(
        startYear, numbers.sd.Build(), numbers.min.Build(), numbers.max.Build()));
  }
}

// A statistic of a data line as the patch would hold it: NaN when the word is empty
// or no number; `present` tells a number (NaN too) from no number.
inline double StatisticValue(std::string_view word, bool& present) {
  present =
      !word.empty() && ((word[0] >= '0' && word[0] <= '9') || TNumberTools::StartsWithNumber(word));
  return present ? WordValue(word) : std::nan("");
}

// Converts the checked data lines of one block straight into a caller's rows, to the
// numbers the patch itself would hold. As FinishBlock does, a block without any sd
// leaves the statistics of an earlier block of its patch (`again`), and NaN otherwise.
class RowWriter {
 public:
  using Rows = TBlockColumns::Rows;

  RowWriter(const Rows& rows, bool keepStatistics, bool again, size_t lines)
      : rows_(rows), keep_(keepStatistics), again_(again) {
    if (keep_ && again_) {
      // A repeated block's statistics wait here until the block shows it has some.
      scratch_.resize(3 * lines);
      target_ = {scratch_.data(), scratch_.data() + lines, scratch_.data() + 2 * lines};
    } else {
      target_ = {rows.sd, rows.min, rows.max};
    }
  }

  // Data line `k` of the block; `word` is its first word.
  void Line(size_t k, std::string_view line, std::string_view word) {
    rows_.population[k] = WordValue(word);
    if (!keep_) return;
    const char* p = word.data() + word.size();
    const char* const end = line.data() + line.size();
    for (size_t c = 0; c < 3; ++c) {
      while (p != end && *p == ' ') ++p;
      const char* start = p;
      while (p != end && *p != ' ') ++p;
      bool present = false;
      target_[c][k] =
          StatisticValue(std::string_view(start, static_cast<size_t>(p - start)), present);
      if (c == 0) anySd_ = anySd_ || present;
    }
  }

  // The block is complete after `lines` lines.
  void Finish(size_t lines) {
    double* const rows[3] = {rows_.sd, rows_.min, rows_.max};
    if (keep_ && anySd_) {
      if (again_) {
        for (size_t c = 0; c < 3; ++c) std::copy_n(target_[c], lines, rows[c]);
      }
      return;
    }
    if (keep_ && again_) return;  // the earlier block's statistics stand
    for (double* row : rows) std::fill_n(row, lines, std::nan(""));
  }

 private:
  Rows rows_;
  bool keep_;
  bool again_;
  bool anySd_ = false;
  std::vector<double> scratch_;
  std::array<double*, 3> target_{};
};

// Where the numbers of one patch block go, line by line: the caller's rows
// (TBlockColumns) or the patch itself. The one path from a checked data line
// to its values, on whichever thread converts the block.
class BlockTarget {
 public:
  using Rows = TBlockColumns::Rows;

  // The block of `patch`, of `lines` data lines, into `rows` when not null; `again`:
  // the patch had a block before.
  BlockTarget(TPatch* patch, const Rows* rows, bool again, bool keepStatistics, long startYear,
              size_t lines)
      : patch_(patch), keep_(keepStatistics), startYear_(startYear), lines_(lines) {
    if (rows != nullptr) {
      writer_.emplace(*rows, keepStatistics, again, lines);
    } else {
      patch_->ReserveYears(static_cast<long>(lines));
    }
  }

  // Data line `k` of the block, whose first word is `word`.
  void Line(size_t k, std::string_view line, std::string_view word) {
    if (writer_) {
      writer_->Line(k, line, word);
    } else {
      ConvertDataLine(patch_, startYear_ + static_cast<long>(k), line, word, keep_, numbers_);
    }
  }

  void Finish() {
    if (writer_) {
      writer_->Finish(lines_);
    } else {
      FinishBlock(patch_, startYear_, numbers_);
    }
  }

 private:
  TPatch* patch_;
  bool keep_;
  long startYear_;
  size_t lines_;
  std::optional<RowWriter> writer_;
  BlockNumbers numbers_;
};

class BlockConverter {
 public:
  BlockConverter(size_t helpers, long startYear, bool keepStatistics, size_t lines)
      : startYear_(startYear), keepStatistics_(keepStatistics), lines_(lines), limit_(2 * helpers) {
    try {
      workers_.Start(
          helpers, [this](size_t) { Work(); }, TWorkers::TRefusal::kThrow, [this] { Stop(); },
          helpers + 1);
    } catch (...) {
      Stop();
      throw;
    }
  }
  BlockConverter(const BlockConverter&) = delete;
  BlockConverter& operator=(const BlockConverter&) = delete;
  ~BlockConverter() { Stop(); }

  // The block of `patch` begins; its numbers go into `rows` when not null, else into the
  // patch. `again`: the patch had a block before.
  void Begin(TPatch* patch, const BlockTarget::Rows* rows, bool again) {
    if (workers_.Running() == 0) {
      inline_.emplace(patch, rows, again, keepStatistics_, startYear_, lines_);
      line_ = 0;
      return;
    }
    if (again) WaitForAll();
    current_.blocks.push_back({patch, rows != nullptr, rows ? *rows : BlockTarget::Rows{}, again});
  }

  // The next checked data line of the block, whose first word is `word`.
  void AddLine(std::string_view line, std::string_view word) {
    if (inline_) {
      inline_->Line(line_++, line, word);
      return;
    }
    current_.text.append(line.data(), line.size());
    current_.ends.push_back(current_.text.size());
  }

  // The block is complete; a task full enough goes to the helpers.
  void End() {
    if (inline_) {
      inline_->Finish();
      inline_.reset();
    } else if (current_.text.size() >= kTaskBytes) {
      Hand();
    }
  }

  // Waits until every block is converted; passes on a helper's failure.
  void WaitForAll() {
    if (workers_.Running() == 0) return;
    Hand();
    TLock lock(mutex_);
    while (pending_ > 0 && !failure_) lock.Wait(changed_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  static constexpr size_t kTaskBytes = size_t{1} << 19;

  struct Block {
    TPatch* patch;
    bool direct;  // into `rows`, not the patch
    BlockTarget::Rows rows;
    bool again;  // the patch had a block before
  };
  struct Task {
    std::string text;
    std::vector<size_t> ends;  // where each line ends in `text`
    std::vector<Block> blocks;
  };

  // Hands the blocks gathered so far to the helpers. When they are behind, this thread
  // converts the blocks itself rather than wait: reading alone is lighter work than
  // converting, so the reading thread would otherwise idle.
  void Hand() {
    if (current_.blocks.empty()) return;
    TLock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (queue_.size() < limit_) {
      queue_.push_back(std::move(current_));
      ++pending_;
      lock.Unlock();
      changed_.notify_all();
    } else {
      lock.Unlock();
      Convert(current_);
    }
    current_ = Task();
    current_.text.reserve(kTaskBytes + (kTaskBytes >> 2));
  }

  void Convert(const Task& task) const {
    size_t line = 0;
    size_t begin = 0;
    for (const Block& block : task.blocks) {
      BlockTarget target(block.patch, block.direct ? &block.rows : nullptr, block.again,
                         keepStatistics_, startYear_, lines_);
      for (size_t k = 0; k < lines_; ++k, ++line) {
        const std::string_view text(task.text.data() + begin, task.ends[line] - begin);
        target.Line(k, text, TReadTools::FirstWord(text));
        begin = task.ends[line];
      }
      target.Finish();
    }
  }

  void Work() {
    for (;;) {
      Task task;
      {
        TLock lock(mutex_);
        while (!stop_ && queue_.empty()) lock.Wait(changed_);
        if (stop_) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      changed_.notify_all();
      std::exception_ptr failed;
      try {
        Convert(task);
      } catch (...) {
        failed = std::current_exception();
      }
      {
        TLock lock(mutex_);
        if (failed && !failure_) failure_ = failed;
        --pending_;
      }
      changed_.notify_all();
    }
  }

  void Stop() {
    {
      TLock lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    workers_.Join();
  }

  const long startYear_;
  const bool keepStatistics_;
  const size_t lines_;  // data lines in every block
  const size_t limit_;
  TMutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_ TERNWICK_GUARDED_BY(mutex_);
  size_t pending_ TERNWICK_GUARDED_BY(mutex_) = 0;
  bool stop_ TERNWICK_GUARDED_BY(mutex_) = false;
  std::exception_ptr failure_ TERNWICK_GUARDED_BY(mutex_);
  TWorkers workers_;  // joined by Stop() before the members above go
  Task current_;
  std::optional<BlockTarget> inline_;  // the block converted at once, without helpers
  size_t line_ = 0;                    // its next data line
};

}  // namespace

void TBlockConverter::AddStatisticsLine(std::string_view line, TModelResults::Series& series) {
  double values[4];
  const char* p = line.data();
  const char* const end = p + line.size();
  for (double& value : values) {
    while (p != end && *p == ' ') ++p;
    const char* start = p;
    while (p != end && *p != ' ') ++p;
    bool present = false;
    value = StatisticValue(std::string_view(start, static_cast<size_t>(p - start)), present);
  }
  series.Add(values[0], values[1], values[2], values[3]);
}

// The converter proper, apart so that its queue and helpers stay out of the header.
class TBlockConverter::TImpl : public BlockConverter {
 public:
  using BlockConverter::BlockConverter;
};

TBlockConverter::TBlockConverter(size_t helpers, long startYear, bool keepStatistics, size_t lines)
    : impl_(std::make_unique<TImpl>(helpers, startYear, keepStatistics, lines)) {}

TBlockConverter::~TBlockConverter() = default;

void TBlockConverter::Begin(TPatch* patch, const Rows* rows, bool again) {
  impl_->Begin(patch, rows, again);
}

void TBlockConverter::AddLine(std::string_view line, std::string_view word) {
  impl_->AddLine(line, word);
}

void TBlockConverter::End() { impl_->End(); }

void TBlockConverter::WaitForAll() { impl_->WaitForAll(); }

}  // namespace ternwick
