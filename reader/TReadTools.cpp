/*
 * Finds words in lines of text and builds the wording of messages about lines that do not read.
 * The views returned point into the caller's text, so that text must outlive them. A search that
 * finds nothing gives an empty view or false. NotANumber quotes its word through QuoteWord, and
 * FindJunkWord can supply such a word. No state is kept between calls.
 */
#include "reader/TReadTools.h"

#include "model/TNumberTools.h"

namespace ternwick {

std::string_view TReadTools::NthToken(std::string_view text, std::string_view delimiters,
                                      size_t n) {
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string_view::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    // The test comes before the decrement, so n counts the tokens still to skip. For "a  b" with n
    // = 1, "a" lowers n to 0 and the next pass returns "b".
    if (n-- == 0) return text.substr(start, end == std::string_view::npos ? end : end - start);
    if (end == std::string_view::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return std::string_view();
}

std::string_view TReadTools::LastToken(std::string_view text, std::string_view delimiters) {
  const size_t last = text.find_last_not_of(delimiters);
  if (last == std::string_view::npos) return std::string_view();
  // With "12 34\r" split at " \r", last is 4 and before is 2, so the token is the 2 bytes from 3,
  // "34".
  const size_t before = text.find_last_of(delimiters, last);
  const size_t start = before == std::string_view::npos ? 0 : before + 1;
  return text.substr(start, last + 1 - start);
}

bool TReadTools::Contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

std::string TReadTools::Where(long line, const std::string& source) {
  std::string text = "line " + std::to_string(line);
  if (!source.empty()) text += " of " + source;
  return text;
}

std::string TReadTools::QuoteWord(std::string_view word) {
  std::string text = "\"";
  for (const char c : word.substr(0, 40)) {
    // Where char is signed, a byte such as 0xE9 is negative and would index outside hex without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
      const char* hex = "0123456789abcdef";
      text += "\\x";
      text += hex[byte >> 4];
      text += hex[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text + (word.size() > 40 ? "...\"" : "\"");
}

std::string TReadTools::NotANumber(std::string_view what, std::string_view word) {
  std::string text = std::string(what) + " holds " + QuoteWord(word) + " where a number belongs";
  const size_t comma = word.find(',');
  // "3,5" gets the hint because "3" is a number; ",5" and "a,5" do not.
  if (comma != std::string_view::npos && comma > 0 &&
      TNumberTools::IsWholeNumber(word.substr(0, comma))) {
    text += " (a decimal comma? model files write numbers with a decimal point)";
  }
  return text;
}

bool TReadTools::FindJunkWord(std::string_view line, std::string_view& junk) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p != end) {
    while (p != end && *p == ' ') ++p;
    if (p == end) break;
    const char* start = p;
    while (p != end && *p != ' ') ++p;
    // Plain decimals, the words of nearly every line, are checked here at once.
    unsigned long digits = 0;
    int fraction = 0;
    const std::string_view word(start, static_cast<size_t>(p - start));
    // A word is junk only when both checks reject it; digits and fraction are not used afterwards.
    if (TNumberTools::ScanPlainDecimal(start, p, digits, fraction) != p &&
        !TNumberTools::IsWholeNumber(word)) {
      junk = word;
      return true;
    }
  }
  return false;
}

bool TReadTools::IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

std::string_view TReadTools::Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::string_view();
  // Some kept character exists here, so the backward search cannot fail.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string TReadTools::Named(const std::string& source) {
  return source.empty() ? std::string("the model input") : source;
}

bool TReadTools::StartsWithInteger(std::string_view word) {
  // Only one sign is skipped: "-7x" passes, "+-7" and a lone "-" do not.
  const size_t digit = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
  return digit < word.size() && word[digit] >= '0' && word[digit] <= '9';
}

std::string TReadTools::Quote(std::string_view line) {
  // Bytes are copied unescaped, unlike in QuoteWord.
  return "\"" + std::string(line.substr(0, 40)) + (line.size() > 40 ? "...\"" : "\"");
}

}  // namespace ternwick
