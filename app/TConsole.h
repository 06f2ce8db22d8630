#pragma once

#include <atomic>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "model/TModelResults.h"
#include "model/TPatches.h"
#include "reader/TMPParser.h"

namespace ternwick {

// What the command-line tools share: writing to their output streams, reporting a
// failure, and the text of numbers.
class TConsole {
 public:
  // Writes `text` to `out` and flushes it. Throws std::runtime_error("Cannot write to
  // <target>") when the stream cannot take it. For the process's real standard output
  // the bytes go through C stdio, whose error number gives the reason (": No space left
  // on device"); other streams give no reason rather than a stale one.
  static void WriteAndFlush(std::ostream& out, std::string_view text,
                            std::string_view target = "standard output");

  // Writes the failure's message and a line end to `err` ("Out of memory" for an
  // allocation failure) and returns the exit status of a failure, 1.
  static int ReportFailure(std::ostream& err, const std::exception& failure);

  // Appends `value` in Ternwick's exact number format (TNumberTools::FormatDouble).
  static void AppendNumber(std::string& text, double value);

  // Appends `value` in the range tables' format: the shortest exact text, plain decimal
  // unless the exponent is below -5 or above 15 (TNumberTools::FormatShortest).
  static void AppendShortest(std::string& text, double value);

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
  static std::unique_ptr<TPatches> LoadModel(
      const std::string& file, long startYear, std::ostream& err, TModelResults* results = nullptr,
      const std::atomic<bool>* cancel = nullptr, size_t threads = 1,
      TMPParser::TBlockColumns* columns = nullptr,
      TMPParser::TFileKinds kinds = TMPParser::TFileKinds::kAnyFile);

  // Appends `text` as a quoted JSON string of UTF-8 (ToUtf8): quotes, backslashes and
  // control characters escaped. With `inScript`, '<', '>' and '&' are escaped as well,
  // so that the string can stand inside an HTML script element.
  static void AppendJsonString(std::string& out, std::string_view text, bool inScript = false);

  // `text` as UTF-8 for the tables: text that is valid UTF-8 stays as it is; any other
  // text is read as Windows-1252, the encoding of model files written on Windows.
  static std::string ToUtf8(std::string_view text);

  // The start-year argument as C's atol reads it: white space and a sign, then digits;
  // whatever follows the digits is ignored ("1990xyz" is 1990). Throws
  // std::runtime_error when the text does not begin with a number ("abc") or when its
  // digits lie outside the range of `long`.
  static long ParseStartYear(const std::string& text);
};

}  // namespace ternwick
