/*
 * Reads a block whose layout depends on counts found inside it by keeping a list of expected
 * lines, each step holding a pointer to the field its value goes to. Lines are passed over until
 * the stage matrix count opens the block and plans the first part; after that each line uses up
 * one step. The sd matrix count is the last step of that part, and taking it plans the remainder.
 * The stage count line must be given before the block opens, and the patch count before the sd
 * count line is taken. The closing call checks that no step is left and moves the result out.
 */
#include "reader/TStageBlockReader.h"

#include <stdexcept>
#include <utility>

#include "model/TError.h"
#include "model/TNumberTools.h"
#include "model/TPatchLine.h"
#include "reader/TReadTools.h"

namespace ternwick {

namespace {

// Both count markers start with a space, so what stands before them must be digits alone: "3
// type(s) of stage matrix" gives 3, while a second space after the 3 leaves "3 " and no match.
constexpr std::string_view kStageMarker = " type(s) of stage matrix";
constexpr std::string_view kSdMarker = " type(s) of st.dev. matrix";
constexpr std::string_view kConstraintsMarker = "Constraints Matrix";
constexpr size_t kMostStages = 200;  // real files have 1 to 15
// Bounds the stage and the sd matrix counts alike, and is checked before a count sizes a vector or
// the list of steps.
constexpr size_t kMostMatrices = 1000;

// The count before `marker` when `line` (trimmed) is "<count><marker>", else -1.
long CountBefore(std::string_view line, std::string_view marker) {
  const std::string_view trimmed = TReadTools::Trimmed(line);
  if (trimmed.size() <= marker.size() || trimmed.substr(trimmed.size() - marker.size()) != marker) {
    return -1;
  }
  const std::string_view count = trimmed.substr(0, trimmed.size() - marker.size());
  // Nine digits at most (999999999) fit even a 32-bit long. Signs are refused, so -1 can only mean
  // "no match"; a count of 0 is a match.
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != count.npos) {
    return -1;
  }
  return TNumberTools::ParseLong(count);
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into `line` and last only as long as its text. Runs of blanks give no
  // empty words, and a blank line gives an empty list.
  std::vector<std::string_view> words;
  size_t start = line.find_first_not_of(" \t");
  while (start != std::string_view::npos) {
    const size_t end = line.find_first_of(" \t", start);
    words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = line.find_first_not_of(" \t", end);
  }
  return words;
}

}  // namespace

// source_ is a reference to the caller's string, which must outlive this reader because the
// messages read it.
std::string TStageBlockReader::Where(long number) const {
  return TReadTools::Where(number, source_);
}

void TStageBlockReader::Line(std::string_view line, long number) {
  if (!open_) {
    if (CountBefore(line, kStageMarker) >= 0) Open(line, number);
    return;
  }
  // The steps run out only at the true end of the block: while the sd count is pending it is
  // itself a step, and taking it adds more before the next line comes.
  if (next_ == steps_.size()) {
    throw TFormatError("Line " + std::to_string(number) + " of " + TReadTools::Named(source_) +
                           " (" + TReadTools::Quote(line) +
                           ") follows the last stage's five lines, where the " +
                           "\"(pop mgmnt)\" line belongs",
                       source_, number);
  }
  // Take the step by value: planning more steps may move the list.
  const Step step = steps_[next_++];
  Take(step, line, number);
}

// The stage count line is checked only here, once a block needs it. Its first word must be all
// digits, so "3 stages" gives 3 and "3x" is refused.
void TStageBlockReader::Open(std::string_view line, long number) {
  const std::vector<std::string_view> first = Words(stageCountLine_);
  const long stages = first.empty() ? -1 : TNumberTools::ParseLong(first[0]);
  if (first.empty() || first[0].find_first_not_of("0123456789") != std::string_view::npos ||
      stages < 1 || static_cast<size_t>(stages) > kMostStages) {
    throw TFormatError(
        "Line 10 of " + TReadTools::Named(source_) + " (" + TReadTools::Quote(stageCountLine_) +
            ") does not start with the number of stages (1 to " + std::to_string(kMostStages) +
            "), which the stage block at " + Where(number) + " needs",
        source_, 10);
  }
  // Line() calls this only after the same count came out as 0 or more, so the cast to size_t below
  // cannot wrap.
  const long count = CountBefore(line, kStageMarker);
  if (static_cast<size_t>(count) > kMostMatrices) {
    throw TFormatError("The count of stage matrices at " + Where(number) +
                           " is out of range: " + TReadTools::Quote(line),
                       source_, number);
  }
  // Set only after both checks, so a refused opening line leaves the block closed. The stage count
  // must be stored before the planning, which reads it.
  open_ = true;
  demography_.stages = static_cast<size_t>(stages);
  PlanStageMatrices(static_cast<size_t>(count));
}

// All the rows append to the one vector, which so fills row by row: with 3 stages, row 2's first
// number lands at index 3. `rows` sets only how many lines are expected; each line holds one
// number a stage.
void TStageBlockReader::PlanRows(size_t rows, std::vector<double>* into, const std::string& what) {
  for (size_t r = 1; r <= rows; ++r) {
    Step step{Step::kRow, rows == 1 ? what : "row " + std::to_string(r) + " of " + what};
    step.row = into;
    steps_.push_back(step);
  }
}

void TStageBlockReader::PlanStageMatrices(size_t count) {
  const size_t s = demography_.stages;
  // Sized once, before the steps take addresses of its elements; growing it later would leave
  // those pointers dangling.
  demography_.stageMatrices.resize(count);
  for (size_t m = 0; m < count; ++m) {
    TDemography::Matrix& matrix = demography_.stageMatrices[m];
    const std::string what = "stage matrix " + std::to_string(m + 1);
    Step name{Step::kText, "the name of " + what};
    name.text = &matrix.name;
    Step survival{Step::kNumber, "the survival multiplier of " + what};
    survival.number = &matrix.survivalMultiplier;
    Step fecundity{Step::kNumber, "the fecundity multiplier of " + what};
    fecundity.number = &matrix.fecundityMultiplier;
    Step extra{Step::kText, "the fourth line of " + what};
    extra.text = &matrix.extra;
    steps_.insert(steps_.end(), {name, survival, fecundity, extra});
    PlanRows(s, &matrix.values, what);
  }
  // Planning stops here because the number of later lines depends on this count. For 2 matrices of
  // 3 stages the list holds 2 * (4 + 3) + 1 = 15 steps.
  steps_.push_back(Step{Step::kSdCount, "the line \"N type(s) of st.dev. matrix\""});
}

// Appends the steps in file order. With 3 stages, 1 sd matrix and 2 patches that is 4 for the sd
// matrix, 1 marker, 3 rows of constraints, 1 + 3 + 1 + 3 + 1 rows, 2 patches and 3 * 5 stage
// lines: 34 in all.
void TStageBlockReader::PlanTheRest(size_t sdCount) {
  const size_t s = demography_.stages;
  TDemography& d = demography_;
  d.sdMatrices.resize(sdCount);
  for (size_t m = 0; m < sdCount; ++m) {
    const std::string what = "sd matrix " + std::to_string(m + 1);
    Step name{Step::kText, "the name of " + what};
    name.text = &d.sdMatrices[m].name;
    steps_.push_back(name);
    PlanRows(s, &d.sdMatrices[m].values, what);
  }
  steps_.push_back(Step{Step::kConstraints, "the line \"Constraints Matrix\""});
  PlanRows(s, &d.constraints, "the constraints matrix");
  PlanRows(1, &d.relativeDispersal, "the stages' relative dispersal");
  PlanRows(s, &d.catastrophe1Effects, "catastrophe 1's effects on the vital rates");
  PlanRows(1, &d.catastrophe1Abundance, "catastrophe 1's effect on each stage's abundance");
  PlanRows(s, &d.catastrophe2Effects, "catastrophe 2's effects on the vital rates");
  PlanRows(1, &d.catastrophe2Abundance, "catastrophe 2's effect on each stage's abundance");
  // One row a patch, all into one vector: stage k of patch p, both from 1, lands at (p - 1) * s +
  // k - 1. Without patches no line is expected.
  for (size_t p = 1; p <= patches_; ++p) {
    Step step{Step::kRow, "the initial abundance by stage of patch " + std::to_string(p)};
    step.row = &d.initialAbundance;
    steps_.push_back(step);
  }
  // Like the matrices, the list gets its full size before pointers into it are taken.
  d.stageList.resize(s);
  for (size_t k = 0; k < s; ++k) {
    TDemography::Stage& stage = d.stageList[k];
    const std::string of = " of stage " + std::to_string(k + 1);
    Step name{Step::kText, "the name" + of};
    name.text = &stage.name;
    Step weight{Step::kNumber, "the relative weight" + of};
    weight.number = &stage.weight;
    Step exclude{Step::kLogical, "\"exclude\"" + of};
    exclude.flag = &stage.exclude;
    Step basis{Step::kLogical, "\"basis for density dependence\"" + of};
    basis.flag = &stage.basisForDensityDependence;
    Step breeding{Step::kNumber, "the proportion breeding" + of};
    breeding.number = &stage.breeding;
    steps_.insert(steps_.end(), {name, weight, exclude, basis, breeding});
  }
}

void TStageBlockReader::Take(const Step& step, std::string_view line, long number) {
  const std::string at = "Line " + std::to_string(number) + " of " + TReadTools::Named(source_);
  switch (step.kind) {
    // Any line is accepted, even an empty one, and kept untrimmed. A block shifted by a line
    // therefore passes this step and can fail only at a later one.
    case Step::kText:
      *step.text = std::string(line);
      return;
    case Step::kSdCount: {
      const long count = CountBefore(line, kSdMarker);
      if (count < 0 || static_cast<size_t>(count) > kMostMatrices) {
        throw TFormatError(at + " holds " + TReadTools::Quote(line) + " where " + step.what +
                               " belongs, after " +
                               std::to_string(demography_.stageMatrices.size()) +
                               " stage matrices of " + std::to_string(demography_.stages) + " rows",
                           source_, number);
      }
      PlanTheRest(static_cast<size_t>(count));
      return;
    }
    // Stores nothing: the marker only confirms that the lines so far matched the plan.
    case Step::kConstraints:
      if (TReadTools::Trimmed(line) != kConstraintsMarker) {
        throw TFormatError(at + " holds " + TReadTools::Quote(line) + " where " + step.what +
                               " belongs, after " + std::to_string(demography_.sdMatrices.size()) +
                               " sd matrices of " + std::to_string(demography_.stages) + " rows",
                           source_, number);
      }
      return;
    case Step::kNumber: {
      const std::string_view word = TReadTools::Trimmed(line);
      if (!TPatchLine::IsFiniteDecimal(word)) {
        throw TFormatError(TReadTools::NotANumber(at + " (" + step.what + ")", word), source_,
                           number);
      }
      *step.number = TNumberTools::ParseDouble(word);
      return;
    }
    case Step::kLogical: {
      const std::string_view word = TReadTools::Trimmed(line);
      // Only these exact capitals count; "true" or "T" is refused.
      if (word != "TRUE" && word != "FALSE") {
        throw TFormatError(at + " (" + step.what + ") holds " + TReadTools::QuoteWord(word) +
                               " where TRUE or FALSE belongs",
                           source_, number);
      }
      *step.flag = word == "TRUE";
      return;
    }
    case Step::kRow: {
      const std::vector<std::string_view> words = Words(line);
      const size_t s = demography_.stages;
      if (words.size() != s) {
        throw TFormatError(at + " holds " + std::to_string(words.size()) + " number" +
                               (words.size() == 1 ? "" : "s") + " where " + step.what + " has " +
                               std::to_string(s) + ", one a stage",
                           source_, number);
      }
      // Numbers are appended as they are checked, and nothing is rolled back: a bad third word
      // leaves two in the vector with the step already used up, so reading cannot resume after an
      // error.
      for (const std::string_view word : words) {
        if (!TPatchLine::IsFiniteDecimal(word)) {
          throw TFormatError(TReadTools::NotANumber(at + " (" + step.what + ")", word), source_,
                             number);
        }
        step.row->push_back(TNumberTools::ParseDouble(word));
      }
      return;
    }
  }
}

TDemography TStageBlockReader::End(long number) {
  if (!open_) {
    throw TFormatError(TReadTools::Named(source_) +
                           " has no line \"N type(s) of stage matrix\" between its patch "
                           "list and the \"(pop mgmnt)\" line at " +
                           Where(number),
                       source_, number);
  }
  // Also catches a block that stops before the sd count line, though the later steps are not
  // planned yet, since that line's own step is still waiting.
  if (next_ < steps_.size()) {
    throw TFormatError("The stage block of " + TReadTools::Named(source_) +
                           " ends early: the \"(pop mgmnt)\" line at " + Where(number) +
                           " stands where " + steps_[next_].what + " belongs",
                       source_, number);
  }
  // Moves the demography out, so this is to be called once, as the reader's last use.
  return std::move(demography_);
}

}  // namespace ternwick
