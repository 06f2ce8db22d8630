/*
 * Turns the text of one edit, TARGET=VALUE or TARGET*=FACTOR, into a TModelEdit, without looking
 * at a model. Parse splits the text at its '=', then picks a parser by the shape of the target:
 * without '[' it goes to ParseNamed, and with one to ParseMatrixElement or ParsePatchField. These
 * helpers fill in the same TModelEdit step by step and throw TArgumentError on the first thing
 * they can't accept. The value is kept as text and only checked for being present. Whether a
 * patch, row or column exists in the model is not decided here.
 */
#include "writer/TModelEdit.h"

#include <cctype>

#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TPatchLine.h"
#include "model/TSettingLines.h"

namespace ternwick {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A text of blanks alone ends here, since substr from npos would throw std::out_of_range.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number of 1 or more, or -1.
long Positive(const std::string& text) {
  const std::string word = Trim(text);
  // Signs, fractions and inner spaces fail the digit test, and the length limit keeps the number
  // bounded before it is parsed. So " 12 " gives 12, while "+3", "1 2" and "0" give -1.
  if (word.empty() || word.size() > 12 ||
      word.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const long value = TNumberTools::ParseLong(word);
  return value >= 1 ? value : -1;
}

// Builds the error but leaves the throw to the caller. It quotes edit.text, so that must be set
// before anything can be refused.
TArgumentError Refused(const TModelEdit& edit, const std::string& why) {
  return TArgumentError("Edit '" + edit.text + "': " + why);
}

// Where the target of `text` ends: at its first '=' outside quotes and brackets; the
// text's size when it has none.
size_t TargetEnd(const std::string& text) {
  size_t at = 0;
  bool quoted = false;
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') quoted = !quoted;
    // Brackets and '=' inside quotes are skipped, so in name["A=B"]=Frog the split falls at the
    // second '='. A quote or bracket left open hides a later '=', and Parse then reports that
    // there is none.
    if (quoted) continue;
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
    if (c == '=' && depth == 0) break;
  }
  return at;
}

// The dispersal and correlation blocks' targets: a function's parameter, or
// NAME_matrix(ROW,COL). False for another target.
bool ParseBlock(TModelEdit& edit, const std::string& head) {
  static const char* const kDispersal[] = {"dispersal_a", "dispersal_b", "dispersal_c",
                                           "dispersal_dmax"};
  static const char* const kCorrelation[] = {"correlation_a", "correlation_b", "correlation_c"};
  for (size_t k = 0; k < 4; ++k) {
    // The bound k < 3 keeps the shared loop inside kCorrelation, which is one shorter than
    // kDispersal.
    if (head == kDispersal[k] || (k < 3 && head == kCorrelation[k])) {
      edit.target = head == kDispersal[k] ? TModelEdit::TTarget::kDispersal
                                          : TModelEdit::TTarget::kCorrelation;
      // Row 0 marks the function's line and the column counts parameters from 1, so dispersal_dmax
      // (k = 3) becomes row 0, column 4.
      edit.row = 0;
      edit.column = static_cast<long>(k) + 1;
      return true;
    }
  }
  for (const char* const block : {"dispersal_matrix", "correlation_matrix"}) {
    const std::string prefix = std::string(block) + "(";
    if (head.rfind(prefix, 0) != 0) continue;
    edit.name = block;
    edit.target = prefix[0] == 'd' ? TModelEdit::TTarget::kDispersal
                                   : TModelEdit::TTarget::kCorrelation;
    const size_t comma = head.find(',');
    // For dispersal_matrix(2,3) the prefix is 17 characters long and the comma stands at 18, so
    // the row is substr(17, 1) = "2" and the column substr(19, 1) = "3". A second comma ends up in
    // the column's text, which Positive turns into -1.
    if (comma != std::string::npos && head.back() == ')') {
      edit.row = Positive(head.substr(prefix.size(), comma - prefix.size()));
      edit.column = Positive(head.substr(comma + 1, head.size() - comma - 2));
    }
    if (comma == std::string::npos || head.back() != ')' || edit.row < 1 || edit.column < 1) {
      throw Refused(edit, "a matrix element is " + std::string(block) +
                              "(ROW,COL), each a whole number from 1");
    }
    return true;
  }
  return false;
}

// A target without brackets: a setting line, a threshold of the management block, or a
// target of the dispersal and correlation blocks.
void ParseNamed(TModelEdit& edit, const std::string& head) {
  edit.name = head;
  const TSettingLine* setting = TSettingLines::Find(head);
  if (ParseBlock(edit, head)) return;
  // A setting that is known but not editable falls through and is refused like an unknown name.
  if (setting != nullptr && setting->editable) {
    edit.target = TModelEdit::TTarget::kSetting;
  } else if (head == "quasi_extinction_threshold" || head == "explosion_threshold" ||
             head == "crossing_step") {
    edit.target = TModelEdit::TTarget::kThreshold;
  } else {
    throw Refused(edit, "no target is called '" + head + "'; the targets are " +
                            TSettingLines::EditableNames() +
                            ", quasi_extinction_threshold, explosion_threshold, crossing_step, "
                            "FIELD[PATCHES] for a patch-list field, stage_matrix[M](ROW,COL), "
                            "sd_matrix[M](ROW,COL), dispersal_a, dispersal_b, dispersal_c, "
                            "dispersal_dmax, dispersal_matrix(ROW,COL), correlation_a, "
                            "correlation_b, correlation_c and correlation_matrix(ROW,COL)");
  }
}

// stage_matrix[M](ROW,COL) or sd_matrix[M](ROW,COL): `inside` the brackets, `after` them.
void ParseMatrixElement(TModelEdit& edit, const std::string& head, const std::string& inside,
                        const std::string& after) {
  edit.target =
      head == "stage_matrix" ? TModelEdit::TTarget::kStageMatrix : TModelEdit::TTarget::kSdMatrix;
  const std::string shape =
      "a matrix element is " + head + "[M](ROW,COL), each a whole number from 1";
  edit.matrix = Positive(inside);
  const size_t comma = after.find(',');
  // The shortest valid element, "(1,1)", has 5 characters. Knowing that '(' is first and ')' last
  // puts the comma between them, so the lengths computed below can't wrap around.
  if (edit.matrix < 0 || after.size() < 5 || after.front() != '(' || after.back() != ')' ||
      comma == std::string::npos) {
    throw Refused(edit, shape);
  }
  edit.row = Positive(after.substr(1, comma - 1));
  edit.column = Positive(after.substr(comma + 1, after.size() - comma - 2));
  if (edit.row < 0 || edit.column < 0) throw Refused(edit, shape);
}

// The patches of a patch-list field's edit: *, N, A-B or "name", separated by commas
// outside quotes.
void ParsePatches(TModelEdit& edit, const std::string& inside) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (const char c : inside) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  // No comma closes the last item, so it is added here. Empty brackets therefore give one empty
  // item, which is refused below as not a patch, as is the one after the comma in "3,".
  items.push_back(item);
  for (std::string part : items) {
    part = Trim(part);
    if (part == "*") {
      edit.allPatches = true;
    } else if (part.size() >= 2 && part.front() == '"' && part.back() == '"') {
      edit.patchNames.push_back(part.substr(1, part.size() - 2));
    } else if (part.find('-') != std::string::npos) {
      const size_t dash = part.find('-');
      const long from = Positive(part.substr(0, dash));
      const long to = Positive(part.substr(dash + 1));
      // Since from is at least 1 here, to < from also catches an end that Positive refused with
      // -1, as in "3-" or "3-10-12".
      if (from < 0 || to < from) {
        throw Refused(edit, "'" + part + "' is not a range of patches (3-10)");
      }
      edit.ranges.emplace_back(from, to);
    } else {
      const long index = Positive(part);
      if (index < 0) {
        throw Refused(edit, "'" + part +
                                "' is not a patch: give *, an index from 1, a range 3-10 or a "
                                "name in double quotes");
      }
      // A single index is stored as a range of one: 5 becomes (5, 5).
      edit.ranges.emplace_back(index, index);
    }
  }
}

// A patch-list field FIELD[PATCHES]. The fields that name a patch's stage and sd matrices
// are edited as patch_stage_matrix[PATCHES] and patch_sd_matrix[PATCHES], apart from the
// matrices' elements.
void ParsePatchField(TModelEdit& edit, const std::string& head, const std::string& inside,
                     const std::string& after) {
  edit.target = TModelEdit::TTarget::kPatchField;
  // Parse sends stage_matrix[...] and sd_matrix[...] to the matrix elements, so the patch fields
  // of those names are reached through these aliases. edit.name keeps the alias, while edit.field
  // holds the real field's place.
  const std::string fieldName = head == "patch_stage_matrix" ? "stage_matrix"
                                : head == "patch_sd_matrix"  ? "sd_matrix"
                                                             : head;
  size_t field = 0;
  while (field + 1 < TPatchLine::kFields && fieldName != TPatchLine::FieldName(field)) ++field;
  // The search stops at place kFields - 1 without comparing its name, so ending there means that
  // no name matched.
  if (field + 1 >= TPatchLine::kFields) {
    throw Refused(edit, "no patch-list field is called '" + head +
                            "' (the fields are name, x, y, initial_abundance, ... "
                            "relative_variability_survival)");
  }
  if (!after.empty()) throw Refused(edit, "'" + after + "' after the patches");
  edit.field = field;
  ParsePatches(edit, inside);
}

}  // namespace

TModelEdit TModelEdit::Parse(const std::string& text) {
  TModelEdit edit;
  // Set first, because each refusal quotes it.
  edit.text = text;
  const size_t at = TargetEnd(text);
  if (at == text.size()) {
    throw Refused(edit, "no '=': an edit is TARGET=VALUE or TARGET*=FACTOR");
  }
  std::string target = text.substr(0, at);
  edit.value = Trim(text.substr(at + 1));
  // The '*' is looked for before trimming, so it must stand right before the '='. In rmax[*]*=1.1
  // only the last '*' is removed, and the one in the brackets still means all patches.
  if (!target.empty() && target.back() == '*') {
    edit.multiply = true;
    target.pop_back();
  }
  target = Trim(target);
  if (edit.value.empty()) throw Refused(edit, "no value after '='");

  const size_t open = target.find('[');
  // Without a '[', open is npos and substr takes the whole target.
  const std::string head = Trim(target.substr(0, open));
  if (open == std::string::npos) {
    ParseNamed(edit, head);
    return edit;
  }
  const size_t close = target.find(']', open);
  if (close == std::string::npos) throw Refused(edit, "'[' without ']'");
  const std::string inside = target.substr(open + 1, close - open - 1);
  const std::string after = Trim(target.substr(close + 1));
  edit.name = head;
  if (head == "stage_matrix" || head == "sd_matrix") {
    ParseMatrixElement(edit, head, inside, after);
  } else {
    ParsePatchField(edit, head, inside, after);
  }
  return edit;
}

}  // namespace ternwick
