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

std::string TConsole::ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    bool ok = length != 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      if (ok && k == 1) {  // no overlong forms, surrogates or values above U+10FFFF
        if (lead == 0xE0) ok = next >= 0xA0;
        if (lead == 0xED) ok = next <= 0x9F;
        if (lead == 0xF0) ok = next >= 0x90;
        if (lead == 0xF4) ok = next <= 0x8F;
      }
    }
    if (ok) {
      valid.append(text.substr(i, length));
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return valid;
}
