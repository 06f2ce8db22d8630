#include "writer/TModelEditor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "model/TPatches.h"
#include "model/TSettingLines.h"
#include "model/TTextTools.h"
#include "reader/TMPParser.h"
#include "writer/TAtomicFile.h"

namespace ternwick {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kFirstPatchLine = 44;  // line 45, from 0

// The lines of a model's bytes, as views into them; a line that an edit changes holds
// its own text from then on. The bytes are copied once, into the output.
class Lines {
 public:
  explicit Lines(const std::string& bytes) : bytes_(bytes) {
    size_t start = 0;
    while (start < bytes.size()) {
      size_t feed = bytes.find('\n', start);
      const size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
      if (feed == std::string::npos) feed = bytes.size();
      size_t stop = feed;
      if (stop > start && stop < bytes.size() && bytes[stop - 1] == '\r') --stop;
      begin_.push_back(start);
      textEnd_.push_back(stop);
      end_.push_back(end);
      start = end;
    }
  }
  size_t size() const { return begin_.size(); }
  bool empty() const { return begin_.empty(); }
  // Line `i` without its line end. Throws TFormatError for a line the model does not
  // have (a count in it that promises more lines than follow).
  std::string_view Text(size_t i) const {
    if (i >= begin_.size()) {
      throw TFormatError("The model has " + std::to_string(begin_.size()) +
                             " lines, where an edit needs line " + std::to_string(i + 1) +
                             " (a count in it promises more lines than follow)",
                         "");
    }
    const auto found = edited_.find(i);
    if (found != edited_.end()) return found->second;
    return std::string_view(bytes_).substr(begin_[i], textEnd_[i] - begin_[i]);
  }
  // Line `i`'s own text, to change.
  std::string& Edit(size_t i) {
    const auto found = edited_.find(i);
    if (found != edited_.end()) return found->second;
    return edited_.emplace(i, std::string(Text(i))).first->second;
  }
  // Appends line `i` and its line end as written to `out`.
  void Append(size_t i, std::string& out) const {
    const std::string_view text = Text(i);
    out.append(text.data(), text.size());
    out.append(bytes_, textEnd_[i], end_[i] - textEnd_[i]);
  }

 private:
  const std::string& bytes_;
  std::vector<size_t> begin_;
  std::vector<size_t> textEnd_;
  std::vector<size_t> end_;
  std::unordered_map<size_t, std::string> edited_;
};

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Where the parts of a file in the program's layout stand, as line indexes from 0.
struct Places {
  size_t migration = kNone;    // the line that ends the patch list
  size_t correlation = kNone;  // "Correlation", after the dispersal block
  size_t management = kNone;  // "N (pop mgmnt)"
  long actions = 0;
  size_t stageMarker = kNone;  // "N type(s) of stage matrix"
  size_t stages = 0;
  size_t stageMatrices = 0;
  size_t sdMarker = kNone;
  size_t sdMatrices = 0;
  size_t results = kNone;  // "Simulation results"
  size_t endLine = kNone;  // "-End of file-"
};

long LeadingCount(std::string_view text) {
  const std::string_view word = Trimmed(text).substr(0, Trimmed(text).find(' '));
  if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != word.npos) {
    return -1;
  }
  return TNumberTools::ParseLong(word);
}

Places Find(const Lines& lines, const std::string& source) {
  Places at;
  if (lines.empty() || lines.Text(0).find("Metapopulation input file") == std::string_view::npos) {
    throw TFormatError(source +
                           " is not in the program's layout (its first line is not "
                           "\"Metapopulation input file ...\"): only such files are edited",
                       source);
  }
  for (size_t i = kFirstPatchLine; i < lines.size(); ++i) {
    if (lines.Text(i) == "Migration") {
      at.migration = i;
      break;
    }
  }
  if (at.migration == kNone) {
    throw TFormatError(source + " has no \"Migration\" line after its patch list", source);
  }
  for (size_t i = at.migration + 1; i < lines.size(); ++i) {
    const std::string_view text = Trimmed(lines.Text(i));
    if (at.correlation == kNone && at.stageMarker == kNone && text == "Correlation") {
      at.correlation = i;
    } else if (at.management == kNone && EndsWith(text, "(pop mgmnt)")) {
      at.management = i;
      at.actions = std::max(0L, LeadingCount(text));
    } else if (at.stageMarker == kNone && at.management == kNone &&
               EndsWith(text, " type(s) of stage matrix")) {
      at.stageMarker = i;
      at.stageMatrices = static_cast<size_t>(std::max(0L, LeadingCount(text)));
    } else if (at.stageMarker != kNone && at.sdMarker == kNone && at.management == kNone &&
               EndsWith(text, " type(s) of st.dev. matrix")) {
      at.sdMarker = i;
      at.sdMatrices = static_cast<size_t>(std::max(0L, LeadingCount(text)));
    } else if (at.results == kNone && text.rfind("Simulation results", 0) == 0) {
      at.results = i;
    } else if (text == "-End of file-") {
      at.endLine = i;
    }
  }
  if (lines.size() > 9) at.stages = static_cast<size_t>(std::max(0L, LeadingCount(lines.Text(9))));
  return at;
}

}  // namespace

std::string TModelEditor::PlainDecimal(double value) {
  if (value == 0) return "0";
  char buffer[64];
  const std::to_chars_result done =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, done.ptr);
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  }
  const long exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
  std::string plain;
  if (exponent >= 0) {
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      plain = digits + std::string(whole - digits.size(), '0');
    } else {
      plain = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    plain = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return (value < 0 ? "-" : "") + plain;
}

namespace {

// What an edit's value may be.
struct Rule {
  bool text = false;         // a name or code, not a number
  bool logical = false;      // TRUE or FALSE
  bool whole = false;        // no fraction
  bool atLeastOne = false;   // 1 or more
  bool nonNegative = false;  // 0 or more
  bool probability = false;  // 0 to 1
  bool correlation = false;  // -1 to 1
  bool positive = false;     // above 0
  // A setting of a few words: the value must be one of them.
  const std::vector<std::string>* choices = nullptr;
};

Rule RuleOf(const TModelEdit& edit) {
  Rule rule;
  switch (edit.target) {
    case TModelEdit::TTarget::kSetting: {
      const TSettingLine& setting = *TSettingLines::Find(edit.name);
      switch (setting.kind) {
        case TSettingLine::TKind::kWhole:
          rule.whole = true;
          rule.atLeastOne = setting.least >= 1;
          rule.nonNegative = setting.least >= 0;
          break;
        case TSettingLine::TKind::kNumber:
          rule.positive = setting.leastExcluded && setting.least == 0;
          rule.nonNegative = setting.least == 0;
          break;
        case TSettingLine::TKind::kChoice:
          rule.text = true;
          rule.choices = &setting.choices;
          break;
      }
      break;
    }
    case TModelEdit::TTarget::kThreshold:
      if (edit.name == "crossing_step") {
        rule.whole = rule.atLeastOne = true;
      } else {
        rule.nonNegative = true;
      }
      break;
    case TModelEdit::TTarget::kSdMatrix:
      rule.nonNegative = true;
      break;
    case TModelEdit::TTarget::kStageMatrix:
      break;
    case TModelEdit::TTarget::kDispersal:
    case TModelEdit::TTarget::kCorrelation:
      // The functions' parameters are 0 or more; a matrix holds dispersal rates, or
      // correlations.
      rule.nonNegative = edit.row == 0;
      rule.probability = edit.row > 0 && edit.target == TModelEdit::TTarget::kDispersal;
      rule.correlation = edit.row > 0 && edit.target == TModelEdit::TTarget::kCorrelation;
      break;
    case TModelEdit::TTarget::kPatchField: {
      const TPatchField& field = TPatchFields::All()[edit.field];
      rule.text = field.kind == TPatchField::TKind::kText ||
                  field.kind == TPatchField::TKind::kCode ||
                  field.kind == TPatchField::TKind::kLogical;
      rule.logical = field.kind == TPatchField::TKind::kLogical;
      rule.whole = field.whole;
      rule.nonNegative = field.nonNegative;
      rule.probability = field.probability;
      break;
    }
  }
  return rule;
}

// One value the read-back checks.
struct Check {
  const TModelEdit* edit;
  size_t patch;  // kPatchField: the patch line, from 0
  std::string text;
  double number;
};

// A patch whose stage abundances were scaled to a new initial abundance: they must sum
// to it on read-back (exactly when they are whole numbers).
struct StageCheck {
  size_t patch;
  double total;
  bool whole;
};

// What the edits did beside their own values: the read-back checks of scaled stages, and
// the notes for the user.
struct Done {
  std::vector<Check> checks;
  std::vector<StageCheck> stages;
  std::vector<std::string> notes;
};

// The new text of a value now written as `current`, by `edit`; empty when the value
// stays as it is. Throws TArgumentError for a value the edit may not set.
std::string NewValue(const TModelEdit& edit, std::string_view current, double& number) {
  const Rule rule = RuleOf(edit);
  auto refuse = [&edit](const std::string& why) {
    return TArgumentError("Edit '" + edit.text + "': " + why);
  };
  if (rule.text) {
    if (edit.multiply) throw refuse(edit.name + " is not a number, and cannot be multiplied");
    const std::string& value = edit.value;
    if (value.find_first_of(",\r\n") != std::string::npos) {
      throw refuse("a field of a patch line holds no comma or line end");
    }
    if (rule.logical && value != "TRUE" && value != "FALSE") {
      throw refuse(edit.name + " is TRUE or FALSE, not '" + value + "'");
    }
    if (rule.choices != nullptr &&
        std::find(rule.choices->begin(), rule.choices->end(), value) == rule.choices->end()) {
      std::string words;
      for (const std::string& word : *rule.choices) words += (words.empty() ? "" : ", ") + word;
      throw refuse(edit.name + " is one of " + words + ", not '" + value + "'");
    }
    return Trimmed(current) == value ? std::string() : value;
  }
  const std::string_view word = Trimmed(current);
  const bool currentIsNumber = TPatchLine::IsFiniteDecimal(word);
  if (!TPatchLine::IsFiniteDecimal(edit.value)) {
    throw refuse("'" + edit.value + "' is not a finite number");
  }
  double value = TNumberTools::ParseDouble(edit.value);
  if (edit.multiply) {
    if (!currentIsNumber) {
      throw refuse("the value now written, '" + std::string(word) +
                   "', is not a number to "
                   "multiply");
    }
    value *= TNumberTools::ParseDouble(word);
    if (!std::isfinite(value)) throw refuse("the product is not a finite number");
    // A whole field multiplied keeps a whole value when the product is one, but for the
    // rounding of the factor.
    if (rule.whole &&
        std::fabs(value - std::nearbyint(value)) <= 1e-9 * std::max(1.0, std::fabs(value))) {
      value = std::nearbyint(value);
    }
  }
  if (rule.whole && std::trunc(value) != value) {
    throw refuse(edit.name + " takes whole numbers only, not " + TModelEditor::PlainDecimal(value) +
                 " (round it first)");
  }
  if (rule.atLeastOne && value < 1) throw refuse(edit.name + " must be 1 or more");
  if (rule.positive && !(value > 0)) throw refuse(edit.name + " must be above 0");
  if (rule.nonNegative && value < 0) throw refuse(edit.name + " must be 0 or more");
  if (rule.probability && !(value >= 0 && value <= 1)) {
    throw refuse(edit.name + " is a probability, from 0 to 1");
  }
  if (rule.correlation && !(value >= -1 && value <= 1)) {
    throw refuse(edit.name + " is a correlation, from -1 to 1");
  }
  number = value == 0 ? 0 : value;
  if (currentIsNumber && TNumberTools::ParseDouble(word) == value) return std::string();
  return TModelEditor::PlainDecimal(value);
}

// The span [begin, end) of the `k`th (from 0) comma-separated number of `text`, without
// the spaces around it; false when the text holds no such number (a row of the
// dispersal and correlation blocks ends in a comma).
bool CommaSpan(const std::string& text, size_t k, size_t& begin, size_t& end) {
  size_t start = 0;
  for (size_t i = 0; i < k; ++i) {
    start = text.find(',', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  const size_t stop = std::min(text.find(',', start), text.size());
  begin = start;
  end = stop;
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
    --end;
  }
  return begin < end;
}

// Replaces the span [begin, end) of `text` by `value`.
void Replace(std::string& text, size_t begin, size_t end, const std::string& value) {
  text.replace(begin, end - begin, value);
}

// The span of word `k` (from 0) of `text`, split at spaces and tabs; false without one.
bool WordSpan(const std::string& text, size_t k, size_t& begin, size_t& end) {
  size_t start = text.find_first_not_of(" \t");
  for (size_t i = 0; start != std::string::npos; ++i) {
    const size_t stop = std::min(text.find_first_of(" \t", start), text.size());
    if (i == k) {
      begin = start;
      end = stop;
      return true;
    }
    start = text.find_first_not_of(" \t", stop);
  }
  return false;
}

// The patch lines an edit names, from 0.
std::vector<size_t> PatchesOf(const TModelEdit& edit, const Lines& lines, size_t patches) {
  std::vector<size_t> chosen;
  if (edit.allPatches) {
    for (size_t p = 0; p < patches; ++p) chosen.push_back(p);
  }
  for (const std::pair<long, long>& range : edit.ranges) {
    if (static_cast<size_t>(range.second) > patches) {
      throw TArgumentError("Edit '" + edit.text + "': the model has " + std::to_string(patches) +
                           " patches, not " + std::to_string(range.second));
    }
    for (long p = range.first; p <= range.second; ++p) chosen.push_back(static_cast<size_t>(p - 1));
  }
  for (const std::string& name : edit.patchNames) {
    size_t found = kNone;
    // A name as the file holds it, or as the tables give it (in UTF-8: the file's
    // Windows-1252 bytes decoded), so that a name copied from a table selects its patch.
    for (size_t p = 0; p < patches && found == kNone; ++p) {
      const std::string_view held = TPatchLine::Field(lines.Text(kFirstPatchLine + p), 0);
      if (held == name || TTextTools::ToUtf8(held) == name) found = p;
    }
    if (found == kNone) {
      throw TArgumentError("Edit '" + edit.text + "': no patch is called \"" + name + "\"");
    }
    chosen.push_back(found);
  }
  return chosen;
}

// The line of `edit`'s matrix row; throws when the matrix or element does not exist.
size_t MatrixRowLine(const TModelEdit& edit, const Places& at) {
  const bool stage = edit.target == TModelEdit::TTarget::kStageMatrix;
  const size_t marker = stage ? at.stageMarker : at.sdMarker;
  const size_t count = stage ? at.stageMatrices : at.sdMatrices;
  const std::string kind = stage ? "stage" : "sd";
  auto refuse = [&edit](const std::string& why) {
    return TArgumentError("Edit '" + edit.text + "': " + why);
  };
  if (marker == kNone) throw refuse("the model has no " + kind + " matrices");
  if (static_cast<size_t>(edit.matrix) > count) {
    throw refuse("the model has " + std::to_string(count) + " " + kind + " matrices");
  }
  const size_t s = at.stages;
  if (static_cast<size_t>(edit.row) > s || static_cast<size_t>(edit.column) > s) {
    throw refuse("the model's matrices have " + std::to_string(s) + " rows and columns");
  }
  const size_t m = static_cast<size_t>(edit.matrix - 1);
  const size_t r = static_cast<size_t>(edit.row - 1);
  return stage ? marker + 1 + m * (4 + s) + 4 + r : marker + 1 + m * (1 + s) + 1 + r;
}

// The line of patch p's initial abundance by stage (from 0): the patches' lines stand
// right before the stages' five lines each, which end at "(pop mgmnt)". kNone when the
// file has no stage block.
size_t StageLineOf(const Places& at, size_t p) {
  const size_t patches = at.migration - kFirstPatchLine;
  if (at.stageMarker == kNone || at.management == kNone || at.stages == 0 ||
      at.management < 5 * at.stages + patches) {
    return kNone;
  }
  return at.management - 5 * at.stages - patches + p;
}

// Scales patch p's stage abundances to `total`, keeping their shares: whole numbers stay
// whole (the largest remainders take the rounding), others are scaled as they are.
// Throws TArgumentError when the stages all hold 0 and the total does not.
void ScaleStages(const TModelEdit& edit, Lines& lines, const Places& at, size_t p, double total,
                 Done& done) {
  const size_t line = StageLineOf(at, p);
  if (line == kNone) return;
  std::string& text = lines.Edit(line);
  std::vector<double> values;
  std::vector<std::pair<size_t, size_t>> spans;
  bool whole = true;
  for (size_t k = 0; k < at.stages; ++k) {
    size_t begin = 0;
    size_t end = 0;
    if (!WordSpan(text, k, begin, end)) {
      throw TFormatError("Line " + std::to_string(line + 1) + " holds fewer than the " +
                             std::to_string(at.stages) + " stage abundances of patch " +
                             std::to_string(p + 1),
                         "");
    }
    const std::string_view word = std::string_view(text).substr(begin, end - begin);
    const double value = TPatchLine::Number(word);
    if (!std::isfinite(value) || value < 0) {
      throw TFormatError("Line " + std::to_string(line + 1) + " holds \"" + std::string(word) +
                             "\" where a stage abundance of patch " + std::to_string(p + 1) +
                             " belongs",
                         "");
    }
    whole = whole && std::floor(value) == value;
    values.push_back(value);
    spans.emplace_back(begin, end);
  }
  double sum = 0;
  for (const double value : values) sum += value;
  if (sum == total) return;
  if (sum == 0) {
    throw TArgumentError("Edit '" + edit.text + "': the stages of patch " + std::to_string(p + 1) +
                         " all hold 0 (line " + std::to_string(line + 1) +
                         "), so its new initial abundance cannot be shared among them");
  }
  std::vector<double> scaled(values.size());
  for (size_t k = 0; k < values.size(); ++k) scaled[k] = values[k] * total / sum;
  if (whole) {
    // Largest remainders: the floors, then one more to the stages that lost the most.
    std::vector<size_t> order(values.size());
    double given = 0;
    for (size_t k = 0; k < values.size(); ++k) {
      order[k] = k;
      const double exact = scaled[k];
      scaled[k] = std::floor(exact);
      given += scaled[k];
    }
    std::vector<double> remainder(values.size());
    for (size_t k = 0; k < values.size(); ++k) remainder[k] = values[k] * total / sum - scaled[k];
    std::stable_sort(order.begin(), order.end(),
                     [&remainder](size_t a, size_t b) { return remainder[a] > remainder[b]; });
    for (size_t k = 0; given < total && k < order.size(); ++k, given += 1) scaled[order[k]] += 1;
  }
  for (size_t k = values.size(); k-- > 0;) {
    Replace(text, spans[k].first, spans[k].second, TModelEditor::PlainDecimal(scaled[k]));
  }
  done.stages.push_back({p, total, whole});
  done.notes.push_back("the stage abundances of patch " + std::to_string(p + 1) + " (line " +
                       std::to_string(line + 1) + ") were scaled to its new initial abundance, " +
                       TNumberTools::ShortestToString(total) + ", keeping their shares");
}

// Writes the edit's new value over text[begin, end) and keeps what the read-back checks
// of it, for `patch`. Returns the new value's text (empty when the edit leaves the text
// as it is), its number in `number`.
std::string Rewrite(const TModelEdit& edit, std::string& text, size_t begin, size_t end,
                    size_t patch, Done& done, double& number) {
  const std::string value =
      NewValue(edit, std::string_view(text).substr(begin, end - begin), number);
  if (!value.empty()) Replace(text, begin, end, value);
  done.checks.push_back({&edit, patch, edit.value, number});
  return value;
}

// A setting line: its first word, or for a choice the text before its first comma (the
// rest stays).
void ApplySetting(const TModelEdit& edit, Lines& lines, Done& done) {
  const TSettingLine& setting = *TSettingLines::Find(edit.name);
  std::string& text = lines.Edit(setting.line - 1);
  double number = 0;
  if (setting.kind != TSettingLine::TKind::kChoice) {
    size_t begin = 0;
    size_t end = 0;
    if (!WordSpan(text, 0, begin, end)) begin = end = text.size();
    Rewrite(edit, text, begin, end, 0, done, number);
    return;
  }
  const size_t begin = std::min(text.find_first_not_of(" \t"), text.size());
  size_t end = std::min(text.find(','), text.size());
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
    --end;
  }
  Rewrite(edit, text, begin, end, 0, done, number);
  // Line 34 rules only when line 33 says No: otherwise each patch line's own.
  const TSettingLine* byPopulation = TSettingLines::Find("density_dependence_by_population");
  if (edit.name == "density_dependence_all" && byPopulation != nullptr &&
      Trimmed(lines.Text(byPopulation->line - 1)) == "Yes") {
    done.notes.push_back(
        "density_dependence_all (line 34) was set, but line 33 says Yes: "
        "each population's density_dependence field still rules it");
  }
}

// A field of the patch lines the edit names; a new initial abundance scales the patch's
// stage abundances.
void ApplyPatchField(const TModelEdit& edit, Lines& lines, const Places& at, Done& done) {
  const size_t patches = at.migration - kFirstPatchLine;
  for (const size_t p : PatchesOf(edit, lines, patches)) {
    std::string& text = lines.Edit(kFirstPatchLine + p);
    size_t begin = 0;
    for (size_t k = 0; k < edit.field && begin != std::string::npos; ++k) {
      begin = text.find(',', begin);
      if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) {
      throw TArgumentError("Edit '" + edit.text + "': patch line " +
                           std::to_string(kFirstPatchLine + p + 1) + " has no field " +
                           std::to_string(edit.field + 1));
    }
    double number = 0;
    const std::string value =
        Rewrite(edit, text, begin, std::min(text.find(',', begin), text.size()), p, done, number);
    // A patch's initial abundance is the sum of its stages': they follow it.
    if (edit.field == TPatchFields::Position("initial_abundance") && !value.empty())
      ScaleStages(edit, lines, at, p, number, done);
  }
}

// A target of the dispersal or correlation block: the COLth number of the function's
// line (row 0, after the TRUE or FALSE line) or of a matrix row the file holds.
void ApplyBlock(const TModelEdit& edit, Lines& lines, const Places& at, Done& done) {
  auto refuse = [&edit](const std::string& why) {
    return TArgumentError("Edit '" + edit.text + "': " + why);
  };
  const bool dispersal = edit.target == TModelEdit::TTarget::kDispersal;
  const size_t header = dispersal ? at.migration : at.correlation;
  const size_t end = dispersal ? at.correlation : at.stageMarker;
  if (header == kNone || end == kNone || end < header + 3) {
    throw refuse(std::string("the model has no ") + (dispersal ? "dispersal" : "correlation") +
                 " function line");
  }
  const size_t rows = end - header - 3;
  if (edit.row > 0 && static_cast<size_t>(edit.row) > rows) {
    throw refuse("the model's " + edit.name + " has " + std::to_string(rows) +
                 (rows == 1 ? " row" : " rows") + ", not " + std::to_string(edit.row));
  }
  if (!dispersal && edit.row > 0 && edit.column > edit.row) {
    throw refuse("correlation_matrix holds the lower triangle: its column is at most its row");
  }
  std::string& text = lines.Edit(header + 2 + static_cast<size_t>(edit.row));
  size_t begin = 0;
  size_t finish = 0;
  if (!CommaSpan(text, static_cast<size_t>(edit.column - 1), begin, finish)) {
    throw refuse("its line holds fewer numbers");
  }
  double number = 0;
  Rewrite(edit, text, begin, finish, 0, done, number);
}

// Applies one edit to `lines`, adding what the read-back checks.
void ApplyOne(const TModelEdit& edit, Lines& lines, const Places& at, Done& done) {
  double number = 0;
  switch (edit.target) {
    case TModelEdit::TTarget::kSetting:
      ApplySetting(edit, lines, done);
      return;
    case TModelEdit::TTarget::kThreshold: {
      if (at.management == kNone) {
        throw TArgumentError("Edit '" + edit.text + "': the model has no \"(pop mgmnt)\" block");
      }
      const size_t offset = edit.name == "quasi_extinction_threshold" ? 1
                            : edit.name == "explosion_threshold"      ? 2
                                                                      : 3;
      std::string& text = lines.Edit(at.management + static_cast<size_t>(at.actions) + offset);
      size_t begin = 0;
      size_t end = 0;
      if (!WordSpan(text, 0, begin, end)) begin = end = text.size();
      Rewrite(edit, text, begin, end, 0, done, number);
      return;
    }
    case TModelEdit::TTarget::kStageMatrix:
    case TModelEdit::TTarget::kSdMatrix: {
      std::string& text = lines.Edit(MatrixRowLine(edit, at));
      size_t begin = 0;
      size_t end = 0;
      if (!WordSpan(text, static_cast<size_t>(edit.column - 1), begin, end)) {
        throw TArgumentError("Edit '" + edit.text + "': its row holds fewer numbers");
      }
      Rewrite(edit, text, begin, end, 0, done, number);
      return;
    }
    case TModelEdit::TTarget::kPatchField:
      ApplyPatchField(edit, lines, at, done);
      return;
    case TModelEdit::TTarget::kDispersal:
    case TModelEdit::TTarget::kCorrelation:
      ApplyBlock(edit, lines, at, done);
      return;
  }
}

// The edited bytes of `model` into `out`, and what the read-back checks into `checks`.
void ApplyAll(const std::string& model, const std::string& source,
              const std::vector<TModelEdit>& edits, bool stripResults, Done& done,
              std::string& out) {
  Lines lines(model);
  const Places at = Find(lines, source);
  for (const TModelEdit& edit : edits) ApplyOne(edit, lines, at, done);
  const std::vector<Check>& checks = done.checks;
  const bool strip = (stripResults || !edits.empty()) && at.results != kNone;
  const size_t cut = strip ? at.results : kNone;
  const size_t resume =
      strip ? (at.endLine != kNone && at.endLine > at.results ? at.endLine : lines.size()) : kNone;
  out.clear();
  out.reserve(model.size() + 64 * checks.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (strip && i >= cut && i < resume) continue;
    lines.Append(i, out);
  }
}

}  // namespace

void TModelEditor::RequireFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    throw TFileError("Cannot edit " + path +
                         ": it is a pipe or another stream, which can be read only once, and a "
                         "model is read twice (to check it, then to copy its bytes): save it to "
                         "a file first",
                     path);
  }
}

std::string TModelEditor::ReadWhole(const std::string& path, const std::string& what) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    throw TFileError("Cannot open " + what + " " + path + ": " + TError::SystemMessage(errno),
                     path);
  }
  std::string bytes;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) {
    throw TFileError("Cannot read " + what + " " + path + ": " + TError::SystemMessage(errno),
                     path);
  }
  return bytes;
}

namespace {

// Whether the value `check` wants reads back from `results`.
bool ReadsBack(const Check& check, const TModelResults& results) {
  const TModelEdit& edit = *check.edit;
  const TDemography& d = results.demography;
  auto numberIs = [&check](double got) { return got == check.number; };
  switch (edit.target) {
    case TModelEdit::TTarget::kSetting: {
      const TSettingLine& setting = *TSettingLines::Find(edit.name);
      const size_t k = TSettingLines::Slot(setting);
      if (k >= results.settingLines.size()) return false;
      const std::string_view text = Trimmed(results.settingLines[k]);
      if (setting.kind == TSettingLine::TKind::kChoice) {
        return Trimmed(text.substr(0, text.find(','))) == check.text;
      }
      return numberIs(TPatchLine::Number(text));
    }
    case TModelEdit::TTarget::kThreshold:
      if (edit.name == "quasi_extinction_threshold")
        return numberIs(results.quasiExtinctionThreshold);
      if (edit.name == "explosion_threshold") return numberIs(results.explosionThreshold);
      return numberIs(static_cast<double>(results.crossingStep));
    case TModelEdit::TTarget::kStageMatrix:
    case TModelEdit::TTarget::kSdMatrix: {
      const std::vector<TDemography::Matrix>& matrices =
          edit.target == TModelEdit::TTarget::kStageMatrix ? d.stageMatrices : d.sdMatrices;
      const size_t m = static_cast<size_t>(edit.matrix - 1);
      const size_t at =
          static_cast<size_t>((edit.row - 1) * static_cast<long>(d.stages) + (edit.column - 1));
      return m < matrices.size() && at < matrices[m].values.size() &&
             numberIs(matrices[m].values[at]);
    }
    case TModelEdit::TTarget::kDispersal:
    case TModelEdit::TTarget::kCorrelation: {
      const std::vector<std::string>& block = edit.target == TModelEdit::TTarget::kDispersal
                                                  ? results.migrationLines
                                                  : results.correlationLines;
      const size_t line = 1 + static_cast<size_t>(edit.row);
      size_t begin = 0;
      size_t end = 0;
      return line < block.size() &&
             CommaSpan(block[line], static_cast<size_t>(edit.column - 1), begin, end) &&
             numberIs(TNumberTools::ParseDouble(block[line].substr(begin, end - begin)));
    }
    case TModelEdit::TTarget::kPatchField: {
      if (check.patch >= results.patchLines.size()) return false;
      const std::string_view field = TPatchLine::Field(results.patchLines[check.patch], edit.field);
      if (RuleOf(edit).text) return field == check.text;
      return numberIs(TPatchLine::Number(field));
    }
  }
  return false;
}

}  // namespace

std::string TModelEditor::Apply(const std::string& model, const std::string& source,
                                const std::vector<TModelEdit>& edits, bool stripResults) {
  Done done;
  std::string out;
  ApplyAll(model, source, edits, stripResults, done, out);
  return out;
}

void TModelEditor::Edit(const std::string& modelPath, const std::string& outPath,
                        const std::vector<std::string>& texts, const Options& options) {
  std::vector<TModelEdit> edits;
  for (const std::string& text : texts) edits.push_back(TModelEdit::Parse(text));
  // The model must read without fault, and be in the program's layout. A run whose
  // results are damaged (cut short) may still lose them: its inputs must read.
  RequireFile(modelPath);
  TModelResults read;
  std::string damage;
  try {
    std::unique_ptr<TPatches>(TMPParser::LoadMP(modelPath, 1, &read));
  } catch (const TFileError&) {
    throw;
  } catch (const std::runtime_error& failure) {
    if (edits.empty() && !options.stripResults) throw;
    const std::unique_ptr<TPatches> inputs(TMPParser::LoadInputs(modelPath, 1, &read));
    if (!inputs) throw;
    damage = failure.what();
  }
  if (!read.layout) {
    throw TFormatError(modelPath +
                           " is not in the program's layout (its first line is not "
                           "\"Metapopulation input file ...\"): only such files are edited",
                       modelPath);
  }
  if (damage.empty()) {
    EditRead(ReadWhole(modelPath), modelPath, outPath, edits, options);
    return;
  }
  // The results, damaged, are left out as any edit leaves them out.
  EditRead(TMPParser::InputsOf(ReadWhole(modelPath)), modelPath, outPath, edits, options);
  if (options.note) {
    options.note("the results of " + modelPath + " are damaged, and were left out (" + damage +
                 ")");
  }
}

void TModelEditor::EditRead(const std::string& bytes, const std::string& modelPath,
                            const std::string& outPath, const std::vector<std::string>& texts,
                            const Options& options) {
  std::vector<TModelEdit> edits;
  for (const std::string& text : texts) edits.push_back(TModelEdit::Parse(text));
  EditRead(bytes, modelPath, outPath, edits, options);
}

void TModelEditor::EditRead(const std::string& bytes, const std::string& modelPath,
                            const std::string& outPath, const std::vector<TModelEdit>& edits,
                            const Options& options) {
  struct stat model {};
  struct stat out {};
  if (::stat(modelPath.c_str(), &model) == 0 && ::stat(outPath.c_str(), &out) == 0 &&
      model.st_dev == out.st_dev && model.st_ino == out.st_ino) {
    throw TArgumentError("The output " + outPath + " is the model file " + modelPath +
                         ": an edited model is written beside it, never over it");
  }
  // Refused before any work.
  TAtomicFile::Target(outPath, outPath);
  std::vector<std::string> inputs = options.inputs;
  inputs.push_back(modelPath);
  TAtomicFile::Guard(outPath, outPath, inputs, options.overwrite);
  Done done;
  std::string edited;
  ApplyAll(bytes, modelPath, edits, options.stripResults, done, edited);
  const std::vector<Check>& checks = done.checks;
  if (options.beforeReadBack) options.beforeReadBack(edited);

  // The read-back: the written file reads without fault and holds every value as asked,
  // or it is never renamed into place.
  TAtomicFile::Write(outPath, edited, outPath, [&](const std::string& temporary) {
    TModelResults back;
    try {
      std::unique_ptr<TPatches>(TMPParser::LoadMP(temporary, 1, &back));
    } catch (const std::exception& failure) {
      throw TFormatError(std::string("The edited model does not read back, so nothing was "
                                     "written: ") +
                             failure.what(),
                         outPath);
    }
    for (const Check& check : checks) {
      if (!ReadsBack(check, back)) {
        throw TFormatError("Edit '" + check.edit->text +
                               "' does not read back as asked from the written model, so "
                               "nothing was written",
                           outPath);
      }
    }
    // The scaled stages sum to their patch's new initial abundance.
    const size_t stages = back.demography.stages;
    for (const StageCheck& stage : done.stages) {
      double sum = 0;
      for (size_t k = 0; k < stages; ++k) {
        const size_t at = stage.patch * stages + k;
        if (at < back.demography.initialAbundance.size()) {
          sum += back.demography.initialAbundance[at];
        }
      }
      const double off = std::fabs(sum - stage.total);
      if (stage.whole ? off != 0 : off > 1e-9 * std::max(1.0, stage.total)) {
        throw TFormatError("The stage abundances of patch " + std::to_string(stage.patch + 1) +
                               " do not read back as summing to its initial abundance, so "
                               "nothing was written",
                           outPath);
      }
    }
    if (options.interrupted && options.interrupted()) {
      throw TCancelledError("The edit was interrupted before " + outPath +
                            " was written: nothing was written");
    }
  });
  if (options.note) {
    for (const std::string& note : done.notes) options.note(note);
  }
}

}  // namespace ternwick
