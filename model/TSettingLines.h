#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ternwick {

// The setting lines of a model file in the program's layout (lines 7 to 44, after the
// title and the comments) that Ternwick names: their line, name, kind and meaning, and
// whether an edit may set them. The editor, the design and the tables take the lines
// from here, so a line named or made editable is one row of this description.
struct TSettingLine {
  // How a line's value is written: a whole number, a number, or one of a few words (its
  // first word, or the text before its first comma, the rest of the line kept).
  enum class TKind { kWhole, kNumber, kChoice };

  size_t line;           // from 1
  const char* name;      // as edits, designs and messages name it
  TKind kind;
  const char* meaning;
  bool editable;
  double least;                        // kWhole, kNumber: the smallest value taken
  bool leastExcluded;                  // kNumber: the value must be above `least`
  std::vector<std::string> choices;    // kChoice: the words the line may hold
};

class TSettingLines {
 public:
  // Every named line, in the order of the file.
  static const std::vector<TSettingLine>& All();
  // The line called `name`; null when none is.
  static const TSettingLine* Find(std::string_view name);
  // The names of the editable lines, joined by ", ", for messages.
  static std::string EditableNames();
  // A setting line of `line` (7 to 44) within the file's setting lines, from 0.
  static size_t Slot(const TSettingLine& line) { return line.line - 7; }
};

}  // namespace ternwick
