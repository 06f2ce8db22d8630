#include "reader/TMPParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/TArgumentTools.h"
#include "model/TCompactColumn.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"
#include "model/TPatchLine.h"
#include "model/TPatchStatistics.h"
#include "model/TTextTools.h"
#include "reader/TBlockConverter.h"
#include "reader/TLineReader.h"
#include "reader/TReadTools.h"
#include "reader/TStageBlockReader.h"

namespace ternwick {

namespace {

// A new patch from the first three comma-separated fields of `line`; null when the line
// holds fewer than three.
std::unique_ptr<TPatch> MakePatchOrNull(std::string_view line) {
  std::string_view fields[3];
  int count = 0;
  size_t start = 0;
  while (count < 3 && start <= line.size()) {
    size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    if (end > start) fields[count++] = line.substr(start, end - start);
    start = end + 1;
  }
  if (count < 3) return nullptr;
  return std::make_unique<TPatch>(std::string(fields[0]), std::string(),
                                  TNumberTools::ParseDouble(fields[1]),
                                  TNumberTools::ParseDouble(fields[2]));
}

std::string ShortPatchLine(const std::string& where) {
  return "Patch " + where + " has fewer than three fields; a patch line starts with name, x, y";
}

std::unique_ptr<TPatch> MakePatch(std::string_view line, const std::string& where) {
  std::unique_ptr<TPatch> patch = MakePatchOrNull(line);
  if (!patch) throw TFormatError(ShortPatchLine(where), "", 0);
  return patch;
}

// A new patch from a patch line of the program's layout, whose fields are taken by
// position: an empty first field is an empty name, and x and y must each be one whole
// number. Null, with `error` set to the message, for a line of fewer than three
// fields, an empty name or a coordinate that is not a number.
std::unique_ptr<TPatch> MakeLayoutPatchOrNull(std::string_view line, const std::string& where,
                                              std::string& error) {
  const size_t first = line.find(',');
  const size_t second = first == std::string_view::npos ? first : line.find(',', first + 1);
  if (second == std::string_view::npos) {
    error = ShortPatchLine(where);
    return nullptr;
  }
  const size_t third = line.find(',', second + 1);
  const std::string_view name = line.substr(0, first);
  std::string_view x = line.substr(first + 1, second - first - 1);
  std::string_view y =
      line.substr(second + 1, third == std::string_view::npos ? third : third - second - 1);
  if (name.empty()) {
    error = "Patch " + where + " has an empty name: its first field is empty";
    return nullptr;
  }
  std::string_view* const coordinates[2] = {&x, &y};
  for (std::string_view* field : coordinates) {
    while (!field->empty() && field->back() == ' ') field->remove_suffix(1);
    if (!TNumberTools::IsWholeNumber(*field)) {
      error = TReadTools::NotANumber(
          "Patch " + where + std::string(field == &x ? " (its x)" : " (its y)"), *field);
      return nullptr;
    }
  }
  return std::make_unique<TPatch>(std::string(name), std::string(), TNumberTools::ParseDouble(x),
                                  TNumberTools::ParseDouble(y));
}

[[noreturn]] void ThrowUnexpectedEnd(const TLineReader& in, const std::string& source,
                                     const std::string& what) {
  std::string text = "Unexpected end of file after line " + std::to_string(in.LineNumber());
  if (!source.empty()) text += " of " + source;
  throw TFormatError(text + ": " + what, source, in.LineNumber());
}

// Files written by the modelling program itself open with this text. Their lines 2 to 44
// are a title, free comment text and settings, so the patch list is found by position:
// it starts at line 45 and ends before the first line that is exactly "Migration".
// Every such file ends with the line "-End of file-".
constexpr std::string_view kLayoutSignature = "Metapopulation input file";
constexpr long kLayoutFirstPatchLine = 45;
constexpr long kLayoutFirstSettingLine = 7;
constexpr std::string_view kEndOfFile = "-End of file-";
constexpr std::string_view kResultsMarker = "Simulation results";
constexpr std::string_view kManagementMarker = "(pop mgmnt)";

// The patches of the list in name order, ready to be added at once. Throws for the first
// patch line whose name an earlier line already has; patch lines are consecutive, so
// patch i (from 0) stands at line firstLine + i.
std::vector<std::unique_ptr<TPatch>> InNameOrder(std::vector<std::unique_ptr<TPatch>> list,
                                                 long firstLine, const std::string& source) {
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto nameAt = [&list, &order](size_t k) -> const std::string& {
    return list[order[k]]->GetName();
  };
  std::stable_sort(order.begin(), order.end(),
                   [&list](size_t a, size_t b) { return list[a]->GetName() < list[b]->GetName(); });
  size_t again = list.size();  // the first line that repeats a name, and its first line
  size_t first = 0;
  for (size_t k = 1; k < order.size(); ++k) {
    const bool repeat = nameAt(k) == nameAt(k - 1) && (k == 1 || nameAt(k - 1) != nameAt(k - 2));
    if (repeat && order[k] < again) {
      again = order[k];
      first = order[k - 1];
    }
  }
  if (again < list.size()) {
    throw TFormatError("Duplicate patch name \"" + list[again]->GetName() + "\" at " +
                           TReadTools::Where(firstLine + static_cast<long>(again), source) +
                           " (first at line " +
                           std::to_string(firstLine + static_cast<long>(first)) + ")",
                       source, firstLine + static_cast<long>(again));
  }
  std::vector<std::unique_ptr<TPatch>> sorted;
  sorted.reserve(list.size());
  for (const size_t i : order) sorted.push_back(std::move(list[i]));
  return sorted;
}

// One reading of a model file. The steps follow the file: the layout (its first line),
// the head (resolution, patch list and results header, line by line), the total block,
// the patch blocks and, in the program's layout, the sections after them. The state
// they share lives here; Run gives the collection.
class ModelReading {
 public:
  // The model's results are always read, for their checks; the patches' statistics only
  // when the caller asks for the results (`wanted`).
  ModelReading(TLineReader& in, long startYear, TModelResults* wanted, size_t threads,
               TMPParser::TBlockColumns* columns)
      : in_(in),
        source_(in.Source()),
        startYear_(startYear),
        results_(wanted != nullptr ? wanted : &scratch_),
        keepStatistics_(wanted != nullptr && wanted->withPatchStatistics),
        keepInputs_(wanted != nullptr),
        threads_(threads),
        columns_(columns),
        patches_(std::make_unique<TPatches>()) {}

  std::unique_ptr<TPatches> Run() {
    const bool populationSection = ReadHead();
    if (layout_ && !populationSection) ReadSections();
    if (resultsLine_ != 0 && !populationSection) {
      Fault("Simulation results " + TReadTools::Where(resultsLine_, source_) +
                " are not followed by a \"Pop. ALL\" section",
            resultsLine_);
    }
    if (layout_ && !patchListClosed_) {
      Fault("Model file " + TReadTools::Named(source_) +
            " is not laid out as its first line says: no line " +
            std::to_string(kLayoutFirstPatchLine) +
            " or later is \"Migration\", which ends the patch list");
    }
    if (!patchLineError_.empty()) Fault(patchLineError_, patchLineErrorLine_);
    patches_->AddPatches(InNameOrder(std::move(list_), firstPatchLine_, source_));
    if (!populationSection) return std::move(patches_);
    ReadTotalBlock();
    if (patches_->GetNumPatches() < 1) {
      if (layout_) ReadSections();
      return std::move(patches_);
    }
    ReadBlocks();
    if (layout_) {
      ReadAfterLastBlock();
      ReadSections();
    }
    return std::move(patches_);
  }

 private:
  // The sections of a layout file after its last patch block that the results keep.
  enum class Section {
    kNone,
    kOccupancy,
    kLocalOccupancy,
    kExtremes,
    kCrossing,
    kLocalExtinction,
    kFinalStages,
    kHarvest,
    kLowHarvest,
    kStageAverages
  };

  // Line 1: line ends of a carriage return alone, and the program's own layout.
  void DetectLayout(std::string_view line) {
    results_->byteOrderMark = in_.SkippedByteOrderMark();
    if (!in_.SawLineFeed() && TReadTools::Contains(line, "\r")) {
      Fault(TLineReader::CarriageReturnsOnly(source_));
    }
    layout_ = line.substr(0, kLayoutSignature.size()) == kLayoutSignature;
    results_->layout = layout_;
    if (layout_) {
      const size_t open = line.find('(');
      const size_t close = line.find(')', open);
      if (open != std::string_view::npos && close != std::string_view::npos) {
        results_->version = std::string(line.substr(open + 1, close - open - 1));
      }
    }
  }

  // The lines up to "Pop. ALL": true when it was met, and the population section follows.
  // A line may be the resolution line, a patch line and the "Pop. ALL" line at once.
  bool ReadHead() {
    std::string_view line;
    while (in_.Next(line)) {
      if (in_.LineNumber() == 1) DetectLayout(line);
      if (layout_ && in_.LineNumber() == 2) results_->title = std::string(line);
      if (layout_ && in_.LineNumber() == 10) stageBlock_.StageCountLine(line);
      if (layout_ && keepInputs_ && in_.LineNumber() >= kLayoutFirstSettingLine &&
          in_.LineNumber() < kLayoutFirstPatchLine) {
        results_->settingLines.emplace_back(line);
      }
      if (!line.empty()) endLineLast_ = line == kEndOfFile;
      if (layout_ && patchListClosed_ && TakeManagement(line)) continue;
      if (!resolutionSeen_ && TReadTools::Contains(line, "km")) TakeResolution(line);
      if (!TakePatchLine(line)) continue;
      TakeResultsHeader(line);
      if ((!layout_ || patchListClosed_) && TReadTools::Contains(line, "Pop. ALL")) {
        CheckResultsHeader();
        return true;
      }
    }
    return false;
  }

  void TakeResolution(std::string_view line) {
    const std::string_view word = TReadTools::LastToken(TReadTools::NthToken(line, "km", 0), " ");
    // Free comment text may mention km anywhere in a file of the program's layout.
    if (word.empty() && !layout_) {
      Fault("Resolution " + TReadTools::Where(in_.LineNumber(), source_) +
            " has no value before \"km\"");
    }
    patches_->SetResolution(TNumberTools::ParseDouble(word));
    resolutionSeen_ = true;
  }

  // The patch list: by position in the program's layout, by markers otherwise. False
  // when the line is a faulty patch line of a layout file, whose message waits for the
  // end of the patch list: there it may mean that "Migration" never comes.
  bool TakePatchLine(std::string_view line) {
    const bool patchLine =
        layout_ ? !patchListClosed_ && in_.LineNumber() >= kLayoutFirstPatchLine
                : inPatchList_ || (!patchListClosed_ && (TReadTools::Contains(line, ".KCH") ||
                                                         TReadTools::Contains(line, "Pop") ||
                                                         TReadTools::Contains(line, ".DCH")));
    if (!patchLine) return true;
    if (layout_ ? line == "Migration" : TReadTools::Contains(line, "Migration")) {
      patchListClosed_ = true;
      inPatchList_ = false;
      if (layout_) results_->initialAbundance = initialAbundance_;
      // Every line of the layout's patch list is a patch line, a faulty one too.
      if (layout_) {
        stageBlock_.PatchListClosed(
            static_cast<size_t>(std::max(0L, in_.LineNumber() - kLayoutFirstPatchLine)));
      }
      return true;
    }
    if (!patchLineError_.empty()) return true;
    std::unique_ptr<TPatch> patch =
        layout_ ? MakeLayoutPatchOrNull(line, TReadTools::Where(in_.LineNumber(), source_),
                                        patchLineError_)
                : MakePatchOrNull(line);
    if (!patch) {
      if (layout_) {
        patchLineErrorLine_ = in_.LineNumber();
        return false;
      }
      // Not a patch line where the list would start: the file is most likely no model
      // file at all (a text that mentions "Pop"), and is told so.
      if (patches_->GetNumPatches() == 0 && !inPatchList_) {
        Fault((source_.empty() ? std::string("The file") : source_) +
              " does not look like a model file: its first line is not "
              "\"Metapopulation input file ...\", and line " +
              std::to_string(in_.LineNumber()) +
              ", where the patch list would start, is not a patch line (name, x, y)");
      }
      Fault(ShortPatchLine(TReadTools::Where(in_.LineNumber(), source_)));
    }
    if (layout_) {
      const std::string fault = TPatchLine::LayoutFault(line);
      if (!fault.empty()) {
        patchLineError_ = "Patch " + TReadTools::Where(in_.LineNumber(), source_) + " " + fault;
        patchLineErrorLine_ = in_.LineNumber();
        return false;
      }
    }
    if (list_.empty()) firstPatchLine_ = in_.LineNumber();
    if (layout_) AddInitialAbundance(line);
    if (keepInputs_) results_->patchLines.emplace_back(line);
    patch->SetIndex(static_cast<long>(byIndex_.size()) + 1);
    byIndex_.push_back(patch.get());
    list_.push_back(std::move(patch));
    inPatchList_ = true;
    return true;
  }

  // A patch included in the total (its 14th field TRUE) adds its initial abundance (its
  // 4th field) to the model's; one that is not a number leaves the sum unknown.
  void AddInitialAbundance(std::string_view line) {
    if (TPatchLine::Logical(TPatchLine::Field(line, 13)) != 1) return;
    initialAbundance_ += TPatchLine::Number(TPatchLine::Field(line, 3));
  }

  // The "(pop mgmnt)" block of a layout file: "N (pop mgmnt)", N lines of management
  // actions, then the quasi-extinction threshold, the explosion threshold and the step
  // of "Time to cross". True when `line` belongs to the block.
  bool TakeManagement(std::string_view line) {
    const bool inBlock = managementLine_ != 0 && managementValue_ < 3;
    if (!inBlock) {
      const std::string_view trimmed = TReadTools::Trimmed(line);
      if (trimmed.size() < kManagementMarker.size() ||
          trimmed.substr(trimmed.size() - kManagementMarker.size()) != kManagementMarker) {
        // Before "(pop mgmnt)", the lines after the patch list hold the dispersal and
        // correlation blocks, then the stage block.
        if (managementLine_ == 0) {
          stageBlock_.Line(line, in_.LineNumber());
          if (keepInputs_ && !stageBlock_.Open()) KeepDispersalLine(line);
        }
        return false;
      }
      if (managementLine_ != 0) {
        Fault("Line " + std::to_string(in_.LineNumber()) + " of " + TReadTools::Named(source_) +
              " ends with \"(pop mgmnt)\" again: the " + "management block began at line " +
              std::to_string(managementLine_));
      }
      managementLine_ = in_.LineNumber();
      results_->demography = stageBlock_.End(managementLine_);
      stages_ = results_->demography.stages;
      const std::string_view count = TReadTools::NthToken(line, " ", 0);
      const long actions = TNumberTools::ParseLong(count);
      if (count.find_first_not_of("0123456789") != std::string_view::npos || count.empty() ||
          count.size() > 9) {
        Fault(TReadTools::NotANumber(
            "The count of management actions at " + TReadTools::Where(in_.LineNumber(), source_),
            count));
      }
      managementActions_ = actions;
      managementCount_ = actions;
      return true;
    }
    if (line.substr(0, kResultsMarker.size()) == kResultsMarker ||
        TReadTools::Contains(line, "Pop. ALL") || line == kEndOfFile) {
      Fault("The management block of " + TReadTools::Where(managementLine_, source_) +
            " ends before " + TReadTools::Where(in_.LineNumber(), source_) +
            ": its actions and its three lines of thresholds and step "
            "run into " +
            (line == kEndOfFile ? "the end of the file" : "the results") +
            " (its count of actions is " + std::to_string(managementCount_) + ")");
    }
    if (managementActions_ > 0) {
      --managementActions_;
      return true;
    }
    static const char* const kNames[] = {"quasi-extinction threshold", "explosion threshold",
                                         "crossing step"};
    const std::string_view value = TReadTools::Trimmed(line);
    const std::string what = std::string("The ") + kNames[managementValue_] + " at " +
                             TReadTools::Where(in_.LineNumber(), source_) +
                             " (after \"(pop mgmnt)\")";
    if (value.empty() || !TNumberTools::IsWholeNumber(value)) {
      Fault(TReadTools::NotANumber(what, value));
    }
    // The program writes plain decimals: hexadecimal, inf, nan or an overflow is damage.
    const double number = TNumberTools::ParseDouble(value);
    if (!TPatchLine::IsFiniteDecimal(value) || number < 0) {
      Fault(what + " must be a finite decimal number of 0 or more, not " +
            TReadTools::QuoteWord(value));
    }
    if (managementValue_ == 0) results_->quasiExtinctionThreshold = number;
    if (managementValue_ == 1) results_->explosionThreshold = number;
    if (managementValue_ == 2) {
      if (!(number >= 1 && number <= 1e9) || std::floor(number) != number) {
        Fault(what + " must be a whole number of 1 or more, not " + TReadTools::QuoteWord(value));
      }
      results_->crossingStep = static_cast<long>(number);
    }
    ++managementValue_;
    return true;
  }

  // The results header of a layout file: "Simulation results" with the run's date and
  // time, then the replication count.
  void TakeResultsHeader(std::string_view line) {
    if (layout_ && patchListClosed_ && resultsLine_ == 0 &&
        line.substr(0, kResultsMarker.size()) == kResultsMarker) {
      resultsLine_ = in_.LineNumber();
      std::string_view when = line.substr(kResultsMarker.size());
      while (!when.empty() && when.front() == ' ') when.remove_prefix(1);
      results_->simulatedAt = std::string(when);
    } else if (resultsLine_ != 0 && results_->replications.empty() &&
               TReadTools::Contains(line, "replications")) {
      results_->replications = std::string(TReadTools::NthToken(line, " ", 0));
      // The count that the replication lines are checked against: digits alone.
      if (layout_ && (results_->replications.empty() || results_->replications.find_first_not_of(
                                                            "0123456789") != std::string::npos)) {
        Fault(TReadTools::NotANumber(
            "The replication count " + TReadTools::Where(in_.LineNumber(), source_),
            results_->replications));
      }
    }
  }

  // At "Pop. ALL" of a layout file: the program writes its results after the two header
  // lines; without them the run's texts and the count of replication lines are missing.
  void CheckResultsHeader() const {
    if (layout_ && resultsLine_ == 0) {
      Fault("\"Pop. ALL\" " + TReadTools::Where(in_.LineNumber(), source_) +
            " comes without a \"Simulation results\" line before it");
    }
    if (layout_ && results_->replications.empty()) {
      Fault("The simulation results at " + TReadTools::Where(resultsLine_, source_) +
                " give no replication count (\"10 replications\") before "
                "\"Pop. ALL\"",
            resultsLine_);
    }
  }

  // The total block: its line count is the number of years in every patch block. Leaves
  // the first block header in `line_`.
  void ReadTotalBlock() {
    bool headerFound = false;
    while (in_.Next(line_)) {
      if (TReadTools::HasBlockMarker(line_)) {
        headerFound = true;
        break;
      }
      if (layout_) CheckNumbers(line_, "inside \"Pop. ALL\"");
      ++yearCount_;
      TBlockConverter::AddStatisticsLine(line_, results_->total);
    }
    results_->timeSteps = yearCount_;
    populationRead_ = true;
    if (!headerFound) {
      ThrowUnexpectedEnd(in_, source_, "the population section has no patch block");
    }
    if (yearCount_ > 0 && startYear_ > std::numeric_limits<long>::max() - (yearCount_ - 1)) {
      Fault("The " + std::to_string(yearCount_) + " years from start year " +
            std::to_string(startYear_) + " pass the largest year " +
            std::to_string(std::numeric_limits<long>::max()));
    }
  }

  // The patch blocks, one a patch, checked line by line on this thread in the order of
  // the file; the converter writes their numbers (on helper threads for a large section).
  void ReadBlocks() {
    const long numPatches = patches_->GetNumPatches();
    const size_t lines = static_cast<size_t>(yearCount_);
    if (columns_ != nullptr) {
      columns_->Start(std::vector<const TPatch*>(byIndex_.begin(), byIndex_.end()), yearCount_);
    }
    headerLines_.assign(byIndex_.size(), 0);
    const size_t helpers = threads_ > 1 && numPatches * yearCount_ >= 100000 ? threads_ - 1 : 0;
    TBlockConverter converter(helpers, startYear_, keepStatistics_, lines);
    for (long block = 0; block < numPatches; ++block) {
      const size_t slot = ReadBlockHeader();
      const bool again = headerLines_[slot] != 0;
      headerLines_[slot] = in_.LineNumber();
      TBlockConverter::Rows rows{};
      if (columns_ != nullptr) rows = columns_->RowsOf(slot);
      converter.Begin(byIndex_[slot], columns_ != nullptr ? &rows : nullptr, again);
      for (long k = 0; k < yearCount_;) {
        if (!in_.Next(line_)) {
          ThrowUnexpectedEnd(in_, source_,
                             "the block of patch " + std::to_string(index_) + " has " +
                                 std::to_string(k) + " of " + std::to_string(yearCount_) +
                                 " data lines");
        }
        std::string_view word;
        if (CheckDataLine(k, word)) {
          converter.AddLine(line_, word);
          ++k;
        }
      }
      converter.End();
      if (block + 1 < numPatches && !in_.Next(line_)) {
        ThrowUnexpectedEnd(in_, source_,
                           "read " + std::to_string(block + 1) + " of " +
                               std::to_string(numPatches) + " patch blocks");
      }
    }
    converter.WaitForAll();
  }

  // The block header in `line_`: the slot of the patch it names. In the program's layout
  // each patch has exactly one block, and a repeated index leaves another without one.
  size_t ReadBlockHeader() {
    // A block one line long or short shows as a data line where a header belongs, or
    // as a header among the data lines: never as shifted years.
    if (!TReadTools::Contains(line_, "Pop.")) {
      Fault("Line " + std::to_string(in_.LineNumber()) + (source_.empty() ? "" : " of " + source_) +
            " should be a block header \"Pop. <index>\", not " + TReadTools::Quote(line_) +
            ": the block of patch " + std::to_string(index_) +
            " before it has more lines than the " + Years());
    }
    const std::string_view indexWord = TReadTools::NthToken(line_, ". ", 1);
    if (!TReadTools::StartsWithInteger(indexWord)) {
      Fault("Block header " + TReadTools::Where(in_.LineNumber(), source_) + " has no patch index");
    }
    index_ = TNumberTools::ParseLong(indexWord);
    if (index_ < 1 || index_ > static_cast<long>(byIndex_.size())) {
      Fault("Patch does not exist: block header " + TReadTools::Where(in_.LineNumber(), source_) +
            " names patch " + std::to_string(index_) + "; the patch list has " +
            std::to_string(byIndex_.size()) + " patches");
    }
    const size_t slot = static_cast<size_t>(index_ - 1);
    if (layout_ && headerLines_[slot] != 0) {
      Fault("Block header " + TReadTools::Where(in_.LineNumber(), source_) + " names patch " +
            std::to_string(index_) + " again: its block began at line " +
            std::to_string(headerLines_[slot]) +
            "; each patch has one block, so a patch is left without one");
    }
    return slot;
  }

  // Checks the line in `line_` of the current block, which has `k` data lines so far:
  // true for a data line, whose first word it sets in `word`; false for a line skipped
  // (one character at most, outside the program's layout). Throws for anything else.
  bool CheckDataLine(long k, std::string_view& word) const {
    if (layout_ ? TReadTools::IsBlank(line_) : line_.size() <= 1) {
      if (layout_) CheckNumbers(line_, "inside the block of patch " + std::to_string(index_));
      return false;
    }
    if (TReadTools::HasBlockMarker(line_)) {
      Fault("Block header " + TReadTools::Where(in_.LineNumber(), source_) +
            " comes inside the block of patch " + std::to_string(index_) + ", which has " +
            std::to_string(k) + " of the " + Years());
    }
    word = TReadTools::FirstWord(line_);
    if (word.empty()) {
      Fault("Data " + TReadTools::Where(in_.LineNumber(), source_) + " holds no population value");
    }
    if (!(word[0] >= '0' && word[0] <= '9') && !TNumberTools::StartsWithNumber(word)) {
      Fault("Data " + TReadTools::Where(in_.LineNumber(), source_) + " of the block of patch " +
            std::to_string(index_) + " does not begin with a number: " + TReadTools::Quote(line_));
    }
    std::string_view junk;
    if (layout_ && TReadTools::FindJunkWord(line_, junk)) {
      CheckNumbers(line_, "in the block of patch " + std::to_string(index_));
    }
    return true;
  }

  // In the program's layout the section after the last block is no data line and no
  // further block.
  void ReadAfterLastBlock() {
    if (!in_.Next(line_)) return;
    if (!line_.empty()) endLineLast_ = line_ == kEndOfFile;
    if (line_.size() > 1 && TNumberTools::StartsWithNumber(TReadTools::NthToken(line_, " ", 0))) {
      Fault("Data " + TReadTools::Where(in_.LineNumber(), source_) +
            " follows the last block, of patch " + std::to_string(index_) +
            ", which has more lines than the " + Years());
    }
    if (TReadTools::Contains(line_, "Pop.")) {
      Fault("Block header " + TReadTools::Where(in_.LineNumber(), source_) +
            " follows the last of the " + std::to_string(patches_->GetNumPatches()) +
            " patch blocks: there are more \"Pop. N\" blocks than patches");
    }
    ReadSectionLine(line_);
  }

  // The rest of a layout file, which must end with its closing line; one that does not
  // was cut short, for example by an interrupted copy. The lines hold the occupancy,
  // local occupancy and the replications' extremes.
  void ReadSections() {
    std::string_view rest;
    while (in_.Next(rest)) {
      if (!rest.empty()) endLineLast_ = rest == kEndOfFile;
      ReadSectionLine(rest);
    }
    if (!endLineLast_) {
      Fault(TReadTools::Named(source_) + " is cut short: it does not end with the \"" +
            std::string(kEndOfFile) + "\" line");
    }
    EndSection(in_.LineNumber() + 1);
    CheckSectionsPresent();
  }

  void ReadSectionLine(std::string_view line) {
    // The header of each section, which opens its line, in the order of the file.
    static const std::pair<std::string_view, Section> kHeaders[] = {
        {"Occupancy", Section::kOccupancy},
        {"Local Occupancy", Section::kLocalOccupancy},
        {"Min.", Section::kExtremes},
        {"Time to cross", Section::kCrossing},
        {"Final stage abundances", Section::kFinalStages},
        {"LocExtDur", Section::kLocalExtinction},
        {"Harvest", Section::kHarvest},
        {"RiskOfLowHarvest", Section::kLowHarvest},
        {"Average stage abundances", Section::kStageAverages}};
    for (const auto& header : kHeaders) {
      if (line.substr(0, header.first.size()) == header.first) {
        EndSection(in_.LineNumber());
        section_ = header.second;
        return;
      }
    }
    if (!TNumberTools::StartsWithNumber(TReadTools::NthToken(line, " ", 0))) {
      EndSection(in_.LineNumber());
    } else if (section_ == Section::kHarvest) {
      TakeHarvestLine(line);
      ++sectionLines_;
    } else if (section_ == Section::kFinalStages || section_ == Section::kLowHarvest ||
               section_ == Section::kStageAverages) {
      TakeStageLine(line);
      ++sectionLines_;
    } else if (section_ != Section::kNone) {
      CheckNumbers(line, SectionName());
      ++sectionLines_;
      if (section_ == Section::kOccupancy) {
        TBlockConverter::AddStatisticsLine(line, results_->occupancy);
      } else if (section_ == Section::kLocalOccupancy) {
        CheckCounts(line, 4, false);
        TBlockConverter::AddStatisticsLine(line, results_->localOccupancy);
      } else if (section_ == Section::kLocalExtinction) {
        // A "LocExtDur" line is mean, sd, maximum, minimum.
        CheckCounts(line, 4, false);
        TModelResults::Series& durations = results_->localExtinctionDuration;
        TBlockConverter::AddStatisticsLine(line, durations);
        std::swap(durations.min.back(), durations.max.back());
      } else if (section_ == Section::kCrossing) {
        CheckCounts(line, 2, true);
        TModelResults::Series counts;
        TBlockConverter::AddStatisticsLine(line, counts);
        results_->extinctionCrossings.push_back(counts.mean[0]);
        results_->explosionCrossings.push_back(counts.sd[0]);
      } else {
        TModelResults::Series extremes;
        TBlockConverter::AddStatisticsLine(line, extremes);
        results_->minimum.push_back(extremes.mean[0]);
        results_->maximum.push_back(extremes.sd[0]);
        results_->terminal.push_back(extremes.min[0]);
      }
    }
  }

  // The section ends before `lineNumber`. Each has a line a time step, a patch, a
  // replication or a step of the crossing histogram: one lost or doubled shows in the
  // count.
  void EndSection(long lineNumber) {
    const long replicationCount = TNumberTools::ParseLong(results_->replications);
    if (section_ == Section::kExtremes && sectionLines_ < replicationCount) {
      Fault("The replication lines of \"Min.  Max.  Ter.\" end before " +
                TReadTools::Where(lineNumber, source_) + ": " + std::to_string(sectionLines_) +
                " of " + std::to_string(replicationCount) + " replications",
            lineNumber);
    }
    long want = replicationCount;
    const char* unit = " replications";
    std::string crossing;
    switch (section_) {
      case Section::kOccupancy:
        want = results_->timeSteps;
        unit = " time steps of \"Pop. ALL\"";
        break;
      case Section::kLocalOccupancy:
      case Section::kLocalExtinction:
        want = static_cast<long>(byIndex_.size());
        unit = " patches";
        break;
      case Section::kCrossing:
        // Without the step of "(pop mgmnt)" the count of lines is not known.
        want = results_->crossingStep > 0
                   ? (results_->timeSteps + results_->crossingStep - 1) / results_->crossingStep
                   : sectionLines_;
        crossing = " steps of " + std::to_string(results_->crossingStep) + " over the " +
                   std::to_string(results_->timeSteps) + " time steps of \"Pop. ALL\"";
        unit = crossing.c_str();
        break;
      default:
        break;
    }
    std::string lines;
    switch (section_) {
      case Section::kFinalStages:
        // Without a stage block the count of stages is not known.
        want = stages_ > 0 ? static_cast<long>(byIndex_.size() * stages_) : sectionLines_;
        lines = " lines of the " + std::to_string(byIndex_.size()) + " patches' " +
                std::to_string(stages_) + " stages";
        unit = lines.c_str();
        break;
      case Section::kHarvest:
        // The run's total, the count of yearly lines ("N t"), then those N lines.
        want = 2 + harvestLines_;
        lines = " lines of the run's total, the count line and its " +
                std::to_string(harvestLines_) + " yearly lines";
        unit = lines.c_str();
        break;
      case Section::kStageAverages:
        want = sectionLines_ == 0 ? 1 : 1 + averageLines_;
        lines = " lines of its count line and " + std::to_string(results_->stageAverages.patches) +
                " blocks of " + std::to_string(results_->stageAverages.steps) + " time steps";
        unit = lines.c_str();
        break;
      default:
        break;
    }
    if (section_ != Section::kNone) seen_.push_back(section_);
    if (section_ != Section::kNone && sectionLines_ != want) {
      Fault("The lines " + SectionName() + " end before " + TReadTools::Where(lineNumber, source_) +
                ": " + std::to_string(sectionLines_) + (sectionLines_ == 1 ? " line" : " lines") +
                " for the " + std::to_string(want) + unit,
            lineNumber);
    }
    if (section_ == Section::kCrossing) CheckCrossingSums(lineNumber, replicationCount);
    section_ = Section::kNone;
    sectionLines_ = 0;
  }

  // Each replication crosses a threshold at most once.
  void CheckCrossingSums(long lineNumber, long replicationCount) const {
    const std::vector<double>* const columns[] = {&results_->extinctionCrossings,
                                                  &results_->explosionCrossings};
    for (const std::vector<double>* column : columns) {
      double sum = 0;
      for (const double count : *column) sum += count;
      if (sum > static_cast<double>(replicationCount)) {
        std::string total;
        TNumberTools::AppendShortest(total, sum);
        Fault("The " + std::string(column == columns[0] ? "quasi-extinction" : "explosion") +
                  " counts of \"Time to cross\" before " + TReadTools::Where(lineNumber, source_) +
                  " add up to " + total + ", more than the " + std::to_string(replicationCount) +
                  " replications",
              lineNumber);
      }
    }
  }

  // A line of "Harvest": the run's total (four numbers), the count of yearly lines and
  // the letter t ("0 t"), then the yearly lines (the time step and four numbers).
  void TakeHarvestLine(std::string_view line) {
    if (sectionLines_ == 0) {
      CheckCounts(line, 4, false);
      TBlockConverter::AddStatisticsLine(line, results_->harvest);
      return;
    }
    if (sectionLines_ == 1) {
      const std::string_view count = TReadTools::NthToken(line, " \t", 0);
      const std::string_view letter = TReadTools::NthToken(line, " \t", 1);
      if (count.empty() || count.size() > 9 ||
          count.find_first_not_of("0123456789") != std::string_view::npos || letter != "t" ||
          !TReadTools::NthToken(line, " \t", 2).empty()) {
        Fault(LineWhere() + ", in \"Harvest\", holds " + TReadTools::Quote(line) +
              " where the count of its yearly lines and the letter t belong "
              "(\"0 t\")");
      }
      harvestLines_ = TNumberTools::ParseLong(count);
      return;
    }
    if (sectionLines_ >= 2 + harvestLines_) {
      Fault(LineWhere() + ", in \"Harvest\", follows the " + std::to_string(harvestLines_) +
            " yearly lines that its count (" + std::to_string(harvestLines_) + " t) announces");
    }
    CheckCounts(line, 5, false);
    const std::string_view step = TReadTools::NthToken(line, " \t", 0);
    if (step.find_first_not_of("0123456789") != std::string_view::npos) {
      Fault(LineWhere() + ", in \"Harvest\", holds " + TReadTools::QuoteWord(step) +
            " where a time step, a whole number, belongs");
    }
    results_->harvestSteps.push_back(TNumberTools::ParseDouble(step));
    const size_t rest = static_cast<size_t>(step.data() - line.data()) + step.size();
    TBlockConverter::AddStatisticsLine(line.substr(rest), results_->harvestByStep);
  }

  // A line of "Final stage abundances" (four numbers), of "RiskOfLowHarvest" (one whole
  // number) or of "Average stage abundances" (its count line of two whole numbers, then
  // one number a stage).
  void TakeStageLine(std::string_view line) {
    if (section_ == Section::kFinalStages) {
      CheckCounts(line, 4, false);
      TBlockConverter::AddStatisticsLine(line, results_->finalStages);
      return;
    }
    if (section_ == Section::kLowHarvest) {
      CheckCounts(line, 1, true);
      results_->lowHarvest.push_back(TNumberTools::ParseDouble(TReadTools::FirstWord(line)));
      return;
    }
    TModelResults::StageAverages& averages = results_->stageAverages;
    if (sectionLines_ == 0) {
      CheckCounts(line, 2, true);
      const double patches = TNumberTools::ParseDouble(TReadTools::NthToken(line, " \t", 0));
      const double steps = TNumberTools::ParseDouble(TReadTools::NthToken(line, " \t", 1));
      // The program writes at most 100 patches, and at most a line a time step.
      if (patches > static_cast<double>(byIndex_.size()) ||
          steps > static_cast<double>(results_->timeSteps)) {
        Fault(LineWhere() + ", in \"Average stage abundances\", counts " +
              TReadTools::Quote(TReadTools::Trimmed(line)) +
              " patches and time steps, more than the " + std::to_string(byIndex_.size()) +
              " patches and " + std::to_string(results_->timeSteps) + " time steps of the results");
      }
      averages.patches = static_cast<long>(patches);
      averages.steps = static_cast<long>(steps);
      averageLines_ = averages.patches * averages.steps;
      return;
    }
    if (sectionLines_ > averageLines_) {
      Fault(LineWhere() + ", in \"Average stage abundances\", follows its " +
            std::to_string(averages.patches) + " blocks of " + std::to_string(averages.steps) +
            " time steps");
    }
    if (stages_ == 0) return;  // without a stage block the line's count is not known
    CheckCounts(line, stages_, false);
    size_t k = 0;
    for (std::string_view word = TReadTools::NthToken(line, " \t", 0); !word.empty();
         word = TReadTools::NthToken(line, " \t", ++k)) {
      averages.mean.push_back(TNumberTools::ParseDouble(word));
    }
  }

  // A line of the dispersal block ("Migration") or, from its "Correlation" line on, of the
  // correlation block.
  void KeepDispersalLine(std::string_view line) {
    if (line == "Correlation" && !inCorrelation_) {
      inCorrelation_ = true;
      return;
    }
    (inCorrelation_ ? results_->correlationLines : results_->migrationLines).emplace_back(line);
  }

  // A fault of the model, found at `line` (by default the line last read), which the
  // message names.
  [[noreturn]] void Fault(const std::string& message, long line) const {
    throw TFormatError(message, source_, line);
  }
  [[noreturn]] void Fault(const std::string& message) const { Fault(message, in_.LineNumber()); }

  // "Line N of F" for the line last read.
  std::string LineWhere() const {
    std::string where = TReadTools::Where(in_.LineNumber(), source_);
    where[0] = 'L';
    return where;
  }

  std::string SectionName() const {
    switch (section_) {
      case Section::kOccupancy:
        return "in \"Occupancy\"";
      case Section::kLocalOccupancy:
        return "in \"Local Occupancy\"";
      case Section::kCrossing:
        return "in \"Time to cross\"";
      case Section::kLocalExtinction:
        return "in \"LocExtDur\"";
      case Section::kFinalStages:
        return "in \"Final stage abundances\"";
      case Section::kHarvest:
        return "in \"Harvest\"";
      case Section::kLowHarvest:
        return "in \"RiskOfLowHarvest\"";
      case Section::kStageAverages:
        return "in \"Average stage abundances\"";
      default:
        return "in \"Min.  Max.  Ter.\"";
    }
  }

  // In the program's layout every word of a line of numbers is one whole number, and a
  // blank line where numbers belong is damage; `what` says where the line stands.
  void CheckNumbers(std::string_view numbers, const std::string& what) const {
    const std::string where = LineWhere();
    if (TReadTools::IsBlank(numbers)) Fault(where + " is blank, " + what);
    std::string_view junk;
    if (TReadTools::FindJunkWord(numbers, junk)) {
      Fault(TReadTools::NotANumber(where + ", " + what + ",", junk));
    }
  }

  // A line of "Time to cross" (`whole`: two counts of replications) or of "Local
  // Occupancy" and "LocExtDur" (four statistics): `count` finite numbers of 0 or more,
  // whole numbers where `whole`.
  void CheckCounts(std::string_view numbers, size_t count, bool whole) const {
    const std::string where = LineWhere();
    size_t words = 0;
    for (std::string_view word = TReadTools::NthToken(numbers, " \t", 0); !word.empty();
         word = TReadTools::NthToken(numbers, " \t", ++words)) {
      const double value = TNumberTools::ParseDouble(word);
      if (words < count && (!TPatchLine::IsFiniteDecimal(word) || !(value >= 0) ||
                            (whole && std::floor(value) != value))) {
        Fault(where + ", " + SectionName() + ", holds " + TReadTools::QuoteWord(word) +
              " as its number " + std::to_string(words + 1) + ", where " +
              (whole ? "a whole number of replications, 0 or more,"
                     : "a finite number of 0 or more,") +
              " belongs");
      }
    }
    if (words != count) {
      Fault(where + ", " + SectionName() + ", has " + std::to_string(words) +
            (words == 1 ? " number" : " numbers") + " where " + std::to_string(count) + " belong");
    }
  }

  // A run's results hold these sections and the "(pop mgmnt)" block before them: a run
  // file without one of them was damaged.
  void CheckSectionsPresent() const {
    if (!layout_ || resultsLine_ == 0 || !populationRead_) return;
    const std::pair<Section, const char*> wanted[] = {
        {Section::kCrossing, "\"Time to cross\""},
        {Section::kLocalExtinction, "\"LocExtDur\""},
        {Section::kLocalOccupancy, "\"Local Occupancy\""}};
    if (managementLine_ == 0) {
      Fault("The simulation results at " + TReadTools::Where(resultsLine_, source_) +
                " come without the \"(pop mgmnt)\" block of thresholds "
                "before them, which every run file has",
            resultsLine_);
    }
    for (const auto& section : wanted) {
      if (std::find(seen_.begin(), seen_.end(), section.first) == seen_.end()) {
        Fault("The simulation results at " + TReadTools::Where(resultsLine_, source_) +
                  " have no " + section.second + " section, which every run file has",
              resultsLine_);
      }
    }
  }

  std::string Years() const { return std::to_string(yearCount_) + " years of \"Pop. ALL\""; }

  TLineReader& in_;
  const std::string& source_;
  const long startYear_;
  TModelResults scratch_;
  TModelResults* const results_;
  const bool keepStatistics_;
  const bool keepInputs_;  // the patch lines and the setting lines
  const size_t threads_;
  TMPParser::TBlockColumns* const columns_;
  std::unique_ptr<TPatches> patches_;

  // The head.
  TStageBlockReader stageBlock_{source_};  // the lines between the patch list and "(pop mgmnt)"
  bool layout_ = false;                    // the program's own layout: patch list by position
  bool resolutionSeen_ = false;
  bool inPatchList_ = false;
  bool patchListClosed_ = false;
  std::vector<std::unique_ptr<TPatch>> list_;  // the patch lines in order, until added
  std::vector<TPatch*> byIndex_;               // borrowed; index 1 is entry 0
  long firstPatchLine_ = 0;
  long resultsLine_ = 0;         // the "Simulation results" line of a layout file, if any
  std::string patchLineError_;   // the message for the first faulty patch line
  long patchLineErrorLine_ = 0;  // and its line
  bool inCorrelation_ = false;   // the "Correlation" line was met
  bool endLineLast_ = false;     // the last non-empty line read is "-End of file-"
  double initialAbundance_ = 0;  // of the patches included in the total so far
  long managementLine_ = 0;      // the "(pop mgmnt)" line, 0 before it
  long managementActions_ = 0;   // action lines of its block still to pass over
  long managementCount_ = 0;     // the count its first line gives
  int managementValue_ = 0;      // which of its three values comes next

  // The population section.
  std::string_view line_;          // the line last read
  long yearCount_ = 0;             // lines of the total block: years in every block
  long index_ = 0;                 // the patch index of the current block
  std::vector<long> headerLines_;  // each patch's block header line, 0 before its block

  // The sections after the blocks.
  Section section_ = Section::kNone;
  long sectionLines_ = 0;
  std::vector<Section> seen_;    // the sections ended so far
  size_t stages_ = 0;            // of the stage block; 0 when the file has none
  long harvestLines_ = 0;        // the yearly lines of "Harvest" that its count announces
  long averageLines_ = 0;        // the lines of "Average stage abundances" after its count
  bool populationRead_ = false;  // the total block was read
};

// The reading, with its failures typed: an allocation failure is a message naming the line,
// and a model's fault a TFormatError at the line last read.
TPatches* ReadTyped(TLineReader& in, long startYear, TModelResults* results, size_t threads = 1,
                    TMPParser::TBlockColumns* columns = nullptr) {
  try {
    return ModelReading(in, startYear, results, threads, columns).Run().release();
  } catch (const TError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw TError("Out of memory while reading " +
                 TReadTools::Where(in.LineNumber() + 1, in.Source()));
  } catch (const std::runtime_error& failure) {
    // The reading throws its faults typed, with their lines; a failure of a layer below
    // it is a fault of the model found at the line last read.
    throw TFormatError(failure.what(), in.Source(), in.LineNumber());
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Empties `results` (when given) for a new reading, keeping what its caller asked for.
void ClearResults(TModelResults* results) {
  if (results == nullptr) return;
  const bool withPatchStatistics = results->withPatchStatistics;
  *results = TModelResults();
  results->withPatchStatistics = withPatchStatistics;
}

// Reads the named file, into `columns` when not null.
TPatches* LoadFile(const std::string& fileName, long startYear, TModelResults* results,
                   const std::atomic<bool>* cancel, size_t threads,
                   TMPParser::TBlockColumns* columns,
                   TMPParser::TFileKinds kinds = TMPParser::TFileKinds::kAnyFile);

}  // namespace

void TMPParser::Tokenize(const std::string& text, std::vector<std::string>& tokens,
                         const std::string& delimiters) {
  const std::string_view view(text);
  size_t start = view.find_first_not_of(delimiters);
  while (start != std::string_view::npos) {
    const size_t end = view.find_first_of(delimiters, start);
    tokens.emplace_back(view.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = view.find_first_not_of(delimiters, end);
  }
}

TPatch* TMPParser::ParsePatchLine(std::string line) { return MakePatch(line, "line").release(); }

TPatches* TMPParser::LoadMP(std::istream& input, long startYear) {
  return LoadMP(input, startYear, nullptr);
}

TPatches* TMPParser::LoadMP(const std::string& fileName, long startYear) {
  return LoadMP(fileName, startYear, nullptr);
}

TPatches* TMPParser::LoadMP(std::istream& input, long startYear, TModelResults* results) {
  ClearResults(results);
  // The bytes come straight from the stream buffer, so a stream with exceptions
  // enabled does not throw at its end; a stream that has already failed is refused.
  std::streambuf* buffer = input.rdbuf();
  if (input.fail() || buffer == nullptr) {
    throw TFileError("Cannot read the model input: the stream has already failed", "");
  }
  TLineReader in(
      [buffer](char* data, size_t size) -> size_t {
        const std::streamsize got = buffer->sgetn(data, static_cast<std::streamsize>(size));
        return got > 0 ? static_cast<size_t>(got) : 0;
      },
      std::string());
  return ReadTyped(in, startYear, results);
}

TPatches* TMPParser::LoadMP(const std::string& fileName, long startYear, TModelResults* results) {
  return LoadMP(fileName, startYear, results, nullptr);
}

TPatches* TMPParser::LoadMP(const std::string& fileName, long startYear, TModelResults* results,
                            const std::atomic<bool>* cancel, size_t threads, TFileKinds kinds) {
  return LoadFile(fileName, startYear, results, cancel, threads, nullptr, kinds);
}

TPatches* TMPParser::LoadMP(const std::string& fileName, long startYear, TModelResults* results,
                            const std::atomic<bool>* cancel, size_t threads, TBlockColumns* columns,
                            TFileKinds kinds) {
  TArgumentTools::RequireNotNull(columns, "TMPParser::LoadMP", "columns");
  return LoadFile(fileName, startYear, results, cancel, threads, columns, kinds);
}

namespace {

// Opens the named file for reading. With kRegularFile the file is opened without
// waiting (a pipe would wait for a writer) and refused unless it is a regular file.
std::unique_ptr<std::FILE, FileCloser> OpenModelFile(const std::string& fileName,
                                                     TMPParser::TFileKinds kinds) {
  auto cannotOpen = [&fileName](int error) {
    return TFileError("Cannot open model file " + fileName + ": " + TError::SystemMessage(error),
                      fileName);
  };
  if (fileName.find('\0') != std::string::npos) {
    throw TFileError("Cannot open model file " + fileName.substr(0, fileName.find('\0')) +
                         "...: its path holds a NUL character",
                     fileName);
  }
  errno = 0;
  if (kinds == TMPParser::TFileKinds::kAnyFile) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw cannotOpen(errno);
    return file;
  }
  const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) throw cannotOpen(errno);
  struct stat status {};
  const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const int flags = regular ? ::fcntl(descriptor, F_GETFL) : -1;
  if (!regular || flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(descriptor);
    if (!regular) throw TFileError(fileName + " is not a regular file", fileName);
    throw cannotOpen(error);
  }
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
  if (!file) {
    const int error = errno;
    ::close(descriptor);
    throw cannotOpen(error);
  }
  return file;
}

TPatches* LoadFile(const std::string& fileName, long startYear, TModelResults* results,
                   const std::atomic<bool>* cancel, size_t threads,
                   TMPParser::TBlockColumns* columns, TMPParser::TFileKinds kinds) {
  ClearResults(results);
  std::unique_ptr<std::FILE, FileCloser> file = OpenModelFile(fileName, kinds);
  std::FILE* handle = file.get();
  TLineReader in(
      [handle, &fileName, cancel](char* data, size_t size) -> size_t {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
          throw TCancelledError("Reading " + fileName + " was interrupted");
        }
        errno = 0;
        const size_t got = std::fread(data, 1, size, handle);
        if (got == 0 && std::ferror(handle)) {
          throw TFileError(
              "Cannot read model file " + fileName + ": " + TError::SystemMessage(errno), fileName);
        }
        return got;
      },
      fileName);
  return ReadTyped(in, startYear, results, threads, columns);
}

}  // namespace

std::string TMPParser::InputsOf(std::string_view bytes) {
  if (bytes.substr(0, kLayoutSignature.size()) != kLayoutSignature) return std::string();
  const size_t management = bytes.find(kManagementMarker);
  if (management == std::string_view::npos) return std::string();
  const std::string marker = "\n" + std::string(kResultsMarker);
  const size_t results = bytes.find(marker, management);
  if (results == std::string_view::npos) return std::string();
  const bool crlf = results > 0 && bytes[results - 1] == '\r';
  return std::string(bytes.substr(0, results + 1)) + std::string(kEndOfFile) +
         (crlf ? "\r\n" : "\n");
}

TPatches* TMPParser::LoadInputs(const std::string& fileName, long startYear, TModelResults* results,
                                TFileKinds kinds) {
  std::string bytes;
  {
    std::unique_ptr<std::FILE, FileCloser> file = OpenModelFile(fileName, kinds);
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
    if (std::ferror(file.get())) {
      throw TFileError("Cannot read model file " + fileName + ": " + TError::SystemMessage(errno),
                       fileName);
    }
  }
  const std::string inputs = InputsOf(bytes);
  if (inputs.empty()) return nullptr;
  bytes.clear();
  ClearResults(results);
  size_t at = 0;
  TLineReader in(
      [&inputs, &at](char* data, size_t size) -> size_t {
        const size_t got = std::min(size, inputs.size() - at);
        std::copy(inputs.data() + at, inputs.data() + at + got, data);
        at += got;
        return got;
      },
      fileName);
  return ReadTyped(in, startYear, results);
}

}  // namespace ternwick
