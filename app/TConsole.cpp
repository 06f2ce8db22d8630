#include "app/TConsole.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "analysis/TCentroidTools.h"
#include "model/TArgumentTools.h"
#include "model/TNumberTools.h"
#include "reader/TMPParser.h"

namespace ternwick {

namespace {

// The length of the well-formed UTF-8 sequence at `text[i]`, or 0 when none starts
// there: no overlong forms, surrogates or values above U+10FFFF.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    if (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                   (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F))) {
      return 0;
    }
  }
  return length;
}

}  // namespace

void TConsole::WriteAndFlush(std::ostream& out, std::string_view text, std::string_view target) {
  if (&out == &std::cout) {
    // std::cout is synchronised with stdio, so its bytes already went to `stdout`;
    // writing there directly keeps the order and gives the error number at once.
    out.flush();
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (!written || !flushed || std::ferror(stdout)) {
      const int reason = errno;
      std::clearerr(stdout);
      throw std::runtime_error("Cannot write to " + std::string(target) +
                               (reason != 0 ? std::string(": ") + std::strerror(reason) : ""));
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

void TConsole::AppendNumber(std::string& text, double value) {
  char buffer[TNumberTools::kMaxDoubleChars];
  text.append(buffer, TNumberTools::FormatDouble(value, buffer, buffer + sizeof buffer));
}

void TConsole::AppendShortest(std::string& text, double value) {
  char buffer[TNumberTools::kMaxDoubleChars];
  text.append(buffer, TNumberTools::FormatShortest(value, buffer));
}

long TConsole::ParseStartYear(const std::string& text) {
  size_t digits = text.find_first_not_of(" \t\n\v\f\r");
  if (digits != std::string::npos && (text[digits] == '+' || text[digits] == '-')) ++digits;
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

std::unique_ptr<TPatches> TConsole::LoadModel(const std::string& file, long startYear,
                                              std::ostream& err, TModelResults* results,
                                              const std::atomic<bool>* cancel, size_t threads,
                                              TMPParser::TBlockColumns* columns,
                                              TMPParser::TFileKinds kinds) {
  std::unique_ptr<TPatches> patches;
  if (columns != nullptr) {
    TArgumentTools::RequireNotNull(results, "TConsole::LoadModel", "results");
    patches.reset(TMPParser::LoadMP(file, startYear, results, cancel, threads, columns, kinds));
  } else {
    patches.reset(TMPParser::LoadMP(file, startYear, results, cancel, threads, kinds));
  }
  if (patches->GetNumPatches() == 0) {
    throw std::runtime_error("No patch list found in " + file +
                             ": it does not look like a model file");
  }
  // Taken into columns, the populations are there as soon as the file has time steps.
  const bool noResults = columns != nullptr ? results->timeSteps == 0
                                            : TCentroidTools::MakeYearList(patches.get()).empty();
  if (noResults) {
    err << "Note: " << file
        << " holds no simulation results (the model was saved before it was run)\n";
    err.flush();
  }
  return patches;
}

void TConsole::AppendJsonString(std::string& out, std::string_view text, bool inScript) {
  out += '"';
  for (const char c : ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || (inScript && (c == '<' || c == '>' || c == '&'))) {
      const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string TConsole::ToUtf8(std::string_view text) {
  size_t valid = 0;
  for (size_t length; valid < text.size() && (length = Utf8SequenceAt(text, valid)) != 0;) {
    valid += length;
  }
  if (valid == text.size()) return std::string(text);
  // Windows-1252 at 0x80 to 0x9F; its five unassigned bytes keep their C1 code points.
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string decoded;
  decoded.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    if (code < 0x80) {
      decoded += static_cast<char>(code);
    } else if (code < 0x800) {
      decoded += static_cast<char>(0xC0 | (code >> 6));
      decoded += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      decoded += static_cast<char>(0xE0 | (code >> 12));
      decoded += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      decoded += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return decoded;
}

}  // namespace ternwick
