#pragma once

#include <string>
#include <string_view>

namespace ternwick {

// Texts of model files as the tables write them: names in UTF-8 whatever the file's
// encoding, and quoted for JSON.
class TTextTools {
 public:
  // `text` as UTF-8 for the tables: text that is valid UTF-8 stays as it is; any other
  // text is read as Windows-1252, the encoding of model files written on Windows.
  static std::string ToUtf8(std::string_view text);

  // Appends `text` as a quoted JSON string of UTF-8 (ToUtf8): quotes, backslashes and
  // control characters escaped. With `inScript`, '<', '>' and '&' are escaped as well,
  // so that the string can stand inside an HTML script element.
  static void AppendJsonString(std::string& out, std::string_view text, bool inScript = false);

  // `text` with the ASCII letters A to Z in lower case, for options given in any case.
  static std::string Lower(std::string text);
};

}  // namespace ternwick
