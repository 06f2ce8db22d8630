#pragma once

#include <iosfwd>

#include "app/TRangeOptions.h"

namespace ternwick {

// A run of TernwickRange over its files: each file read (on `jobs` threads, a window of
// files ahead), its table formatted and written in the files' order, each file's rows
// as soon as every earlier file is done, with a progress line on a terminal. A file that
// fails is reported on the error stream and the others go on, unless --fail-fast.
class TRangeRun {
 public:
  // Runs `options` (parsed by TRangeOptions::Parse). Returns the exit status: 0, or 1
  // when a file failed.
  static int Run(const TRangeOptions& options, std::ostream& out, std::ostream& err);
};

}  // namespace ternwick
