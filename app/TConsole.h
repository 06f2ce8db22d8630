#pragma once

#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

// What the command-line tools share: writing to their output streams, reporting a
// failure, and the text of numbers.
class TConsole {
 public:
  // Writes `text` to `out` and flushes it. Throws std::runtime_error naming the reason
  // (for standard output) when the stream cannot take it.
  static void WriteAndFlush(std::ostream& out, std::string_view text);

  // Writes the failure's message and a line end to `err` ("Out of memory" for an
  // allocation failure) and returns the exit status of a failure, 1.
  static int ReportFailure(std::ostream& err, const std::exception& failure);

  // Appends `value` in the tools' exact number format.
  static void AppendNumber(std::string& text, double value);

  // `text` as valid UTF-8: every byte that does not belong to a well-formed UTF-8
  // sequence becomes U+FFFD, so the text can go into JSON and XML.
  static std::string ValidUtf8(std::string_view text);

  // The start-year argument as C's atol reads it (text that is no number gives 0).
  // Throws std::runtime_error when its digits lie outside the range of `long`.
  static long ParseStartYear(const std::string& text);
};
