#include "app/TConsole.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "model/TNumberTools.h"

void TConsole::WriteAndFlush(std::ostream& out, std::string_view text) {
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    std::string message = "Cannot write to standard output";
    if (errno != 0) message += std::string(": ") + std::strerror(errno);
    throw std::runtime_error(message);
  }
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

void TConsole::AppendNumber(std::string& text, double value) {
  char buffer[TNumberTools::kMaxDoubleChars];
  text.append(buffer, TNumberTools::FormatDouble(value, buffer));
}

long TConsole::ParseStartYear(const std::string& text) {
  bool outOfRange = false;
  const long year = TNumberTools::ParseLong(text, &outOfRange);
  if (outOfRange) {
    throw std::runtime_error("Start year " + text + " is out of range (" +
                             std::to_string(std::numeric_limits<long>::min()) + " to " +
                             std::to_string(std::numeric_limits<long>::max()) + ")");
  }
  return year;
}
