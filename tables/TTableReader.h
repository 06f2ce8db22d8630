#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tables/TRangeTables.h"
#include "tables/TTable.h"

namespace ternwick {

// Reads the same table from many model files at once for the R and Python packages.
// The files are read on worker threads that touch nothing but their own files and
// tables; the calling thread only waits, and asks `poll` about every 50 ms whether to
// stop (where an interpreter checks for an interrupt).
class TTableReader {
 public:
  struct Failure {
    std::string file;
    std::string message;
    TError::Kind kind = TError::Kind::kOther;  // what failed (TError)
    long line = 0;                             // where in the file, 0 when not known
  };

  struct Result {
    // The rows of every file that was read, in the order of the files; with more than
    // one file, led by a "file" column.
    TTable table;
    std::vector<std::string> notes;  // in the order of the files
    std::vector<Failure> failures;   // in the order of the files
    bool interrupted = false;        // `poll` asked to stop: the table is empty
  };

  // Reads `table` from each of `files` on up to `threads` threads (0: the number of
  // cores); a file read alone may use them all. The long table takes each patch block
  // straight from the reader into its columns (TMPParser::TBlockColumns), unless the
  // settings clean the patches, which needs them whole. With `stopAtFailure`, the first
  // failure stops the reading of the rest and is the only failure given. Only regular
  // files are read: a pipe or device fails at once ("F is not a regular file") rather
  // than wait for a writer. `labels`, when not empty, name the files in the "file"
  // column and in the failures (one a file: a path that is not text, say), in place of
  // the paths opened. Throws TArgumentError for no files and std::invalid_argument
  // for a label count that is not the file count.
  static Result Read(const std::vector<std::string>& files, TRangeTable table,
                     const TRangeSettings& settings, size_t threads, bool stopAtFailure,
                     const std::function<bool()>& poll = nullptr,
                     const std::vector<std::string>& labels = {});

  // `table` of each of `files`, read as Read reads them, summarised across the files
  // (the across-files table, as TernwickRange --across-files writes it): led by the
  // table's key columns, one row a key and number column, over the files that read.
  // The notes and failures are Read's. Throws TArgumentError for a table that is not
  // summarised (TTableDeclaration::summarised), which names those that are.
  static Result ReadAcrossFiles(const std::vector<std::string>& files, TRangeTable table,
                                const TRangeSettings& settings, size_t threads,
                                bool stopAtFailure, const std::function<bool()>& poll = nullptr,
                                const std::vector<std::string>& labels = {});
};

}  // namespace ternwick
