/*
 * Writes text with an immediate check that it went out, turns an exception into a message and exit
 * status 1, and reads a start year strictly at its beginning but loosely after its digits.
 */
#include "app/TConsole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "model/TError.h"
#include "model/TNumberTools.h"

namespace ternwick {

void TConsole::WriteAndFlush(std::ostream& out, std::string_view text, std::string_view target) {
  if (&out == &std::cout) {
    // std::cout is synchronised with stdio, so its bytes already went to `stdout`;
    // writing there directly keeps the order and gives the error number at once.
    out.flush();
    // Cleared first, so that a failure which sets no error number is not given the reason of an
    // earlier one.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed || std::ferror(stdout)) {
      const int reason = errno;
      // The stream's error flag stays set until cleared, and would make the next write fail the
      // ferror test too. The error number is saved before this call.
      std::clearerr(stdout);
      throw std::runtime_error("Cannot write to " + std::string(target) +
                               (reason != 0 ? std::string(": ") + TError::SystemMessage(reason) : ""));
    }
    return;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) throw std::runtime_error("Cannot write to " + std::string(target));
}

int TConsole::ReportFailure(std::ostream& err, const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    err << "Out of memory\n";
  } else {
    err << failure.what() << '\n';
  }
  err.flush();
  return 1;
}

long TConsole::ParseStartYear(const std::string& text) {
  size_t digits = text.find_first_not_of(" \t\n\v\f\r");
  if (digits != std::string::npos && (text[digits] == '+' || text[digits] == '-')) ++digits;
  // Blank text leaves `digits` at npos, which exceeds every size, so it fails here together with a
  // lone sign such as "+".
  if (digits >= text.size() || text[digits] < '0' || text[digits] > '9') {
    throw std::runtime_error("Start year " + text + " is not a number");
  }
  bool outOfRange = false;
  const long year = TNumberTools::ParseLong(text, &outOfRange);
  if (outOfRange) {
    throw std::runtime_error("Start year " + text + " is out of range (" +
                             std::to_string(std::numeric_limits<long>::min()) + " to " +
                             std::to_string(std::numeric_limits<long>::max()) + ")");
  }
  return year;
}

}  // namespace ternwick
