#pragma once

#include <atomic>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace ternwick {

// What the command-line tools share: writing to their output streams, reporting a
// failure, and reading the start year.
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

  // The start-year argument as C's atol reads it: white space and a sign, then digits;
  // whatever follows the digits is ignored ("1990xyz" is 1990). Throws
  // std::runtime_error when the text does not begin with a number ("abc") or when its
  // digits lie outside the range of `long`.
  static long ParseStartYear(const std::string& text);
};

}  // namespace ternwick
