/*
 * Turns text of uncertain encoding into UTF-8 and writes it as JSON strings. ToUtf8 keeps text
 * that is well-formed throughout and otherwise decodes all of it as Windows-1252, and
 * AppendJsonString passes its text through that step before escaping.
 */
#include "model/TTextTools.h"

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
  // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Only the second byte can reveal these cases: after 0xE0 or 0xF0 a low one means an overlong
    // form, after 0xED a high one a surrogate, and after 0xF4 a high one a value above U+10FFFF.
    if (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                   (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F))) {
      return 0;
    }
  }
  return length;
}

}  // namespace

void TTextTools::AppendJsonString(std::string& out, std::string_view text, bool inScript) {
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

std::string TTextTools::ToUtf8(std::string_view text) {
  size_t valid = 0;
  for (size_t length; valid < text.size() && (length = Utf8SequenceAt(text, valid)) != 0;) {
    valid += length;
  }
  // One malformed byte sends the whole text to the decoder below, including any sequences that
  // were valid.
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
    // Bytes from 0xA0 up equal their code points: 0xE9 becomes 0xC3 0xA9, while 0x80 maps to
    // 0x20AC and takes three bytes.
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

std::string TTextTools::Lower(std::string text) {
  // Changes ASCII letters only, whatever the locale, so the bytes of multibyte UTF-8 characters
  // stay intact.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace ternwick
