#pragma once

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"

namespace ternwick {

// Loads a model file for a table or a tool: the reader's checks, and the two outcomes
// every face reports alike (no patch list; no results).
class TModelLoader {
 public:
  // Reads the model file `file` for a tool, the first population under `startYear`.
  // Throws std::runtime_error when the file yields no patch at all ("No patch list
  // found in F: it does not look like a model file") and passes on the reader's
  // failures. A model whose patches hold no population is no failure: a note that the
  // file holds no simulation results goes to `err`.
  // With `results`, the file's other statistics are kept as TMPParser describes; with
  // `cancel`, setting it true from another thread stops the reading with a failure; with
  // `threads` above 1 the reader may use that many threads (TMPParser::LoadMP). With
  // `columns`, which needs `results`, the patch blocks' numbers go there instead of
  // into the patches. `kinds` says which files may be opened (TMPParser::TFileKinds).
  static std::unique_ptr<TPatches> Load(
      const std::string& file, long startYear, std::ostream& err, TModelResults* results = nullptr,
      const std::atomic<bool>* cancel = nullptr, size_t threads = 1,
      TMPParser::TBlockColumns* columns = nullptr,
      TMPParser::TFileKinds kinds = TMPParser::TFileKinds::kAnyFile);
};

}  // namespace ternwick
