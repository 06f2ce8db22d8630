#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "model/TModelResults.h"
#include "model/TPatch.h"
#include "reader/TBlockColumns.h"

namespace ternwick {

// Converts the numbers of the patch blocks. Without helpers each line is converted at
// once on the reading thread. With helpers, the reading thread reads and checks the
// lines that follow while they convert: the checked lines of several blocks, copied,
// make one task, and a helper converts them exactly as the reading thread would, each
// into its block's own target, which nothing else touches meanwhile. A block for a
// patch that already had one waits until every earlier block is done, so the later one
// wins as it does when read in order. Destroying the converter stops and joins the
// helpers.
class TBlockConverter {
 public:
  using Rows = TBlockColumns::Rows;

  // `helpers` threads (0: none) for blocks of `lines` data lines each, the first
  // standing for `startYear`; `keepStatistics`: the sd, min and max are kept too.
  // Throws TError when the system refuses the helpers.
  TBlockConverter(size_t helpers, long startYear, bool keepStatistics, size_t lines);
  TBlockConverter(const TBlockConverter&) = delete;
  TBlockConverter& operator=(const TBlockConverter&) = delete;
  ~TBlockConverter();

  // The block of `patch` begins; its numbers go into `rows` when not null, else into the
  // patch. `again`: the patch had a block before.
  void Begin(TPatch* patch, const Rows* rows, bool again);

  // The next checked data line of the block, whose first word is `word`.
  void AddLine(std::string_view line, std::string_view word);

  // The block is complete.
  void End();

  // Waits until every block is converted; passes on a helper's failure.
  void WaitForAll();

  // Adds the four numbers (mean, sd, min, max) of a results line to `series`, NaN for
  // each it lacks, in one pass over the line: a "Pop. ALL" line comes once a time step,
  // so a series of one patch and many years reads as many of them as data lines.
  static void AddStatisticsLine(std::string_view line, TModelResults::Series& series);

 private:
  class TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace ternwick
