#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ternwick {

// The small text steps of reading a model file: finding words in a line, and wording
// the reader's messages. Nothing here allocates unless it returns a std::string.
class TReadTools {
 public:
  // The token at position `n` (from 0) of `text` split at any character of
  // `delimiters`, empty pieces dropped; empty when there are not that many.
  static std::string_view NthToken(std::string_view text, std::string_view delimiters, size_t n);

  // The last token of `text` split at any character of `delimiters`; empty when none.
  static std::string_view LastToken(std::string_view text, std::string_view delimiters);

  static bool Contains(std::string_view line, std::string_view marker);

  // Contains(line, "Pop."), for the data lines, which seldom hold a P at all.
  static bool HasBlockMarker(std::string_view line) {
    for (size_t i = 0; i + 4 <= line.size(); ++i) {
      if (line[i] == 'P' && line.compare(i, 4, "Pop.") == 0) return true;
    }
    return false;
  }

  // NthToken(line, " ", 0), for the data lines: the first word between spaces.
  static std::string_view FirstWord(std::string_view line) {
    size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    size_t end = start;
    while (end < line.size() && line[end] != ' ') ++end;
    return line.substr(start, end - start);
  }

  // The first word of a line of numbers, split at spaces, that is not one whole number
  // (TNumberTools::IsWholeNumber), in `junk`; false when every word is one.
  static bool FindJunkWord(std::string_view line, std::string_view& junk);

  // True when the line holds only spaces, tabs and carriage returns (or nothing).
  static bool IsBlank(std::string_view line);

  // `text` without the spaces, tabs and carriage returns around it.
  static std::string_view Trimmed(std::string_view text);

  // True when `word` starts with a digit, after one sign.
  static bool StartsWithInteger(std::string_view word);

  // Where a line is, for messages: "line 7" or "line 7 of model.mp".
  static std::string Where(long line, const std::string& source);

  // "model.mp", or "the model input" for a stream without a name.
  static std::string Named(const std::string& source);

  // At most the first 40 bytes of `line`, quoted for a message.
  static std::string Quote(std::string_view line);

  // `word` quoted for a message: at most 40 bytes, control characters and bytes above
  // 0x7E written as escapes ("1\r23.4" shows as "1\\r23.4").
  static std::string QuoteWord(std::string_view word);

  // The message for a word that is not one whole number, where a number belongs.
  static std::string NotANumber(std::string_view what, std::string_view word);
};

}  // namespace ternwick
