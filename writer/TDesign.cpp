/*
 * Turns two model files, LOW and HIGH, into a Latin hypercube table and turns such a table into
 * edited copies of a model. Compare reads both files, checks that their shapes agree, and lists
 * the numbers that differ; Make draws one column of numbers per group and interpolates row by row;
 * Write applies a table's rows as edits on worker threads. The order in which Compare finds values
 * fixes the order of the groups, the columns and the random numbers, so reordering it changes the
 * designs a seed gives. Differences that cannot vary are collected as notes in `kept`, and the CSV
 * functions carry a table between Make and Write.
 */
#include "writer/TDesign.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "analysis/TStageMatrixTools.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TMutex.h"
#include "model/TNumberTools.h"
#include "model/TPatchFields.h"
#include "model/TPatchLine.h"
#include "model/TPatches.h"
#include "model/TSettingLines.h"
#include "model/TWorkers.h"
#include "reader/TMPParser.h"
#include "writer/TAtomicFile.h"
#include "writer/TModelEdit.h"
#include "writer/TModelEditor.h"

namespace ternwick {

namespace {

// The PCG32 generator (O'Neill's XSH RR): the same numbers on every platform.
class Pcg32 {
 public:
  // The increment comes out as 54 * 2 + 1 = 109; it has to be odd for the generator to run through
  // its full period. The state starts at 0, so the first Next() leaves it at the increment, and
  // the second one mixes the seed in before a number is handed out. Changing these steps changes
  // the designs of existing seeds.
  explicit Pcg32(uint64_t seed) : inc_((uint64_t{54} << 1) | 1) {
    Next();
    state_ += seed;
    Next();
  }
  // The output is made from the state before the step, and the multiplication is meant to wrap
  // modulo 2^64, which unsigned arithmetic guarantees.
  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t rot = static_cast<uint32_t>(old >> 59);
    // A rotation to the right by the top five bits of the old state. The mask turns a left shift
    // of 32, which is undefined for a 32-bit value, into 0 when `rot` is 0; both halves are then
    // the same and the result is `shifted` itself.
    return (shifted >> rot) | (shifted << ((32 - rot) & 31));
  }
  // A whole number below `bound`, without bias.
  uint32_t Below(uint32_t bound) {
    // This is 2^32 mod `bound`, as the unsigned negation gives 2^32 - bound. Numbers under it are
    // drawn again, so that the count of accepted ones is a multiple of `bound`. For a bound of 3
    // the threshold is 1: only 0 is refused, and 4294967295 numbers remain, a third for each
    // remainder. `bound` must not be 0.
    const uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    for (;;) {
      const uint32_t r = Next();
      if (r >= threshold) return r % bound;
    }
  }
  // A number in [0, 1) of 53 random bits.
  double Uniform() {
    // 27 high bits of one number and 26 of the next make a whole number a * 2^26 + b below 2^53,
    // which a double holds exactly. The two calls are separate statements so that their order is
    // fixed; within one expression the compiler could choose it, and the results would differ by
    // platform.
    const uint64_t a = Next() >> 5;
    const uint64_t b = Next() >> 6;
    return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) / 9007199254740992.0;
  }

 private:
  uint64_t state_ = 0;
  uint64_t inc_;
};

// The fields of the patch list that take whole numbers, from 0.
bool WholeField(size_t k) { return TPatchFields::All()[k].whole; }
// The fields that are not numbers, which never vary.
bool TextField(size_t k) {
  const TPatchField::TKind kind = TPatchFields::All()[k].kind;
  return kind != TPatchField::TKind::kNumber && kind != TPatchField::TKind::kNumberOrSeries;
}

// One model file in three forms: the raw bytes, the parsed results, and the text lines for the
// parts that are compared as text. lines[i] is line i + 1 of the file, which the messages about
// kept lines rely on.
struct Read {
  std::string bytes;
  TModelResults results;
  std::vector<std::string> lines;  // without line ends, up to the results
};

Read ReadModel(const std::string& path) {
  TModelEditor::RequireFile(path);
  Read read;
  // The parsed patches are deleted at once, as the temporary owner dies at the end of the
  // statement; a design needs just what the parser put into `results`.
  std::unique_ptr<TPatches>(TMPParser::LoadMP(path, 1, &read.results));
  if (!read.results.layout) {
    throw TFormatError(path + " is not in the program's layout: a design varies such files", path);
  }
  read.bytes = TModelEditor::ReadWhole(path);
  size_t start = 0;
  while (start < read.bytes.size()) {
    size_t feed = read.bytes.find('\n', start);
    // A last line without a line feed runs to the end of the bytes; `start` then passes the size
    // and the loop ends.
    if (feed == std::string::npos) feed = read.bytes.size();
    std::string line = read.bytes.substr(start, feed - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Stored results are output of a run and not input, so a comparison of two files stops before
    // them.
    if (line.rfind("Simulation results", 0) == 0) break;
    read.lines.push_back(line);
    start = feed + 1;
  }
  return read;
}

// "models/fox.mp" gives "fox". The extension is matched in lower case, and a file named just ".mp"
// keeps its name, so the stem is not cut to nothing.
std::string Stem(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name.size() > 3 && name.substr(name.size() - 3) == ".mp") name.resize(name.size() - 3);
  return name;
}

// The first word of `text` as a finite decimal into `value`; false when it is none.
bool FirstNumber(std::string_view text, double& value) {
  const std::string_view word = TPatchLine::Field(text, 0);
  if (!TPatchLine::IsFiniteDecimal(word)) return false;
  value = TNumberTools::ParseDouble(word);
  return true;
}

// The editable settings that are numbers (TSettingLines); the other setting lines that
// differ are kept as in LOW.
void CompareSettings(const TModelResults& a, const TModelResults& b,
                     std::vector<TDesign::Value>& values, std::vector<std::string>& kept) {
  // Marks the setting lines that became values, by their index in `settingLines`, so that the
  // second loop can report the remaining differences. Lines past the end of the shorter list are
  // not compared.
  std::vector<char> varied(std::min(a.settingLines.size(), b.settingLines.size()), 0);
  for (const TSettingLine& setting : TSettingLines::All()) {
    const size_t k = TSettingLines::Slot(setting);
    if (!setting.editable || setting.kind == TSettingLine::TKind::kChoice || k >= varied.size()) {
      continue;
    }
    double x = 0;
    double y = 0;
    // The numbers are compared, not their text: "10" and "10.0" make no value, and the line is
    // then noted as kept because its text differs. The same happens to a line whose first word is
    // not a finite decimal.
    if (FirstNumber(a.settingLines[k], x) && FirstNumber(b.settingLines[k], y) && x != y) {
      // A setting's name is both its target and its group, so it has a draw of its own.
      values.push_back(
          {setting.name, setting.name, x, y, setting.kind == TSettingLine::TKind::kWhole});
      varied[k] = 1;
    }
  }
  for (size_t k = 0; k < varied.size(); ++k) {
    if (!varied[k] && a.settingLines[k] != b.settingLines[k]) {
      kept.push_back("line " + std::to_string(k + 7) + " differs (\"" + a.settingLines[k] +
                     "\" and \"" + b.settingLines[k] + "\"): kept as in LOW");
    }
  }
}

// The thresholds and the crossing step.
void CompareThresholds(const TModelResults& a, const TModelResults& b,
                       std::vector<TDesign::Value>& values) {
  // The crossing step is widened to double so that one loop serves the three settings. The three
  // arrays run in the same order, and index 2, the crossing step, is the one marked as a whole
  // number; moving an entry means changing that test too.
  const double lowThresholds[] = {a.quasiExtinctionThreshold, a.explosionThreshold,
                                  static_cast<double>(a.crossingStep)};
  const double highThresholds[] = {b.quasiExtinctionThreshold, b.explosionThreshold,
                                   static_cast<double>(b.crossingStep)};
  const char* const thresholds[] = {"quasi_extinction_threshold", "explosion_threshold",
                                    "crossing_step"};
  for (size_t k = 0; k < 3; ++k) {
    if (std::isfinite(lowThresholds[k]) && std::isfinite(highThresholds[k]) &&
        lowThresholds[k] != highThresholds[k]) {
      values.push_back({thresholds[k], thresholds[k], lowThresholds[k], highThresholds[k], k == 2});
    }
  }
}

// The patch list, field by field.
void ComparePatchFields(const TModelResults& a, const TModelResults& b,
                        std::vector<TDesign::Value>& values, std::vector<std::string>& kept) {
  // Fields are the outer loop, so one field's values for all patches stand side by side in the
  // table. The patch number is part of the target but not of the group: rmax[1] and rmax[2] move
  // together on the draw of rmax. HIGH's lines are indexed by LOW's count, which Compare has
  // checked to be equal.
  for (size_t k = 0; k < TPatchFields::All().size(); ++k) {
    for (size_t p = 0; p < a.patchLines.size(); ++p) {
      const std::string_view x = TPatchLine::Field(a.patchLines[p], k);
      const std::string_view y = TPatchLine::Field(b.patchLines[p], k);
      if (x == y) continue;
      const std::string target =
          std::string(TPatchLine::FieldName(k)) + "[" + std::to_string(p + 1) + "]";
      if (!TextField(k) && TPatchLine::IsFiniteDecimal(x) && TPatchLine::IsFiniteDecimal(y)) {
        const double lo = TNumberTools::ParseDouble(x);
        const double hi = TNumberTools::ParseDouble(y);
        // Texts such as "1" and "1.0" differ but are the same number; they give neither a value
        // nor a note.
        if (lo != hi) values.push_back({target, TPatchLine::FieldName(k), lo, hi, WholeField(k)});
      } else {
        kept.push_back(target + " differs (\"" + std::string(x) + "\" and \"" + std::string(y) +
                       "\"), not as two numbers: kept as in LOW");
      }
    }
  }
}

// The stage and sd matrices, element by element.
void CompareMatrices(const TDemography& da, const TDemography& db,
                     std::vector<TDesign::Value>& values, std::vector<std::string>& kept) {
  // LOW's stage count and constraints serve for both models. Compare has checked that the stage
  // and matrix counts agree, so one index, i * s + j, reaches the same element in both; which
  // elements count as fecundities is decided by LOW alone.
  const size_t s = da.stages;
  const std::vector<bool> fecundity = TStageMatrixTools::FecundityMask(da.constraints, s);
  for (int kind = 0; kind < 2; ++kind) {
    const std::vector<TDemography::Matrix>& x = kind == 0 ? da.stageMatrices : da.sdMatrices;
    const std::vector<TDemography::Matrix>& y = kind == 0 ? db.stageMatrices : db.sdMatrices;
    const std::string name = kind == 0 ? "stage_matrix" : "sd_matrix";
    for (size_t m = 0; m < x.size(); ++m) {
      for (size_t i = 0; i < s; ++i) {
        for (size_t j = 0; j < s; ++j) {
          const double lo = x[m].values[i * s + j];
          const double hi = y[m].values[i * s + j];
          if (lo == hi) continue;
          // Stage elements share a draw by kind, as the file's Constraints Matrix splits
          // them (a two-sex model has fecundities in rows 1 and 3).
          const std::string group = name + std::to_string(m + 1) +
                                    (kind == 1              ? ""
                                     : fecundity[i * s + j] ? "_fecundity"
                                                            : "_survival");
          // Indexes count from 1 in a target: m = 0, i = 1, j = 2 in a stage matrix gives
          // "stage_matrix[1](2,3)". The group has no brackets, as in "stage_matrix1_survival", so
          // many elements can share it.
          values.push_back({name + "[" + std::to_string(m + 1) + "](" + std::to_string(i + 1) +
                                "," + std::to_string(j + 1) + ")",
                            group, lo, hi, false});
        }
      }
      // The multipliers are compared for stage matrices alone. A difference here does not vary,
      // but the elements of the same matrix still do.
      if (x[m].name != y[m].name ||
          (kind == 0 && (x[m].survivalMultiplier != y[m].survivalMultiplier ||
                         x[m].fecundityMultiplier != y[m].fecundityMultiplier))) {
        kept.push_back(name + " " + std::to_string(m + 1) +
                       ": its name or multipliers differ: kept as in LOW");
      }
    }
  }
}

// The title and comments (lines 2 to 6), and the dispersal and correlation lines between
// the patch list and the stage block. Returns the line of the stage block's marker, or
// the number of LOW's lines when the two have their markers on different lines.
size_t CompareDispersalLines(const Read& low, const Read& high, std::vector<std::string>& kept) {
  for (size_t i = 1; i < 6 && i < low.lines.size() && i < high.lines.size(); ++i) {
    if (low.lines[i] != high.lines[i]) {
      kept.push_back("line " + std::to_string(i + 1) + " differs: kept as in LOW");
    }
  }
  const size_t migration = 44 + low.results.patchLines.size();
  auto stageMarker = [migration](const std::vector<std::string>& lines) {
    size_t i = migration;
    while (i < lines.size() && lines[i].find("type(s) of stage matrix") == std::string::npos) ++i;
    return i;
  };
  const size_t lowMarker = stageMarker(low.lines);
  const size_t highMarker = stageMarker(high.lines);
  // Line by line comparison makes sense only while both files keep the same line numbers. Once the
  // markers stand on different lines, a single note replaces what would be a false difference on
  // nearly every following line.
  if (lowMarker != highMarker) {
    kept.push_back("the dispersal and correlation lines differ in number: kept as in LOW");
  } else {
    for (size_t i = migration + 1; i < lowMarker; ++i) {
      if (low.lines[i] != high.lines[i]) {
        kept.push_back("line " + std::to_string(i + 1) +
                       " (dispersal or correlation) differs: kept as in LOW");
      }
    }
  }
  // Returning the number of lines tells CompareStageBlockLines that there is no common block to
  // compare, and it returns at once.
  return lowMarker == highMarker ? lowMarker : low.lines.size();
}

// The stage block after its matrices (the constraints, each stage's dispersal and
// catastrophe effects, each patch's initial abundance by stage, and the stages' own
// lines), from `lowMarker`, the line of its marker: every line that differs is named.
// Then the management actions.
void CompareStageBlockLines(const Read& low, const Read& high, size_t lowMarker,
                            std::vector<std::string>& kept) {
  if (lowMarker >= low.lines.size()) return;
  const TDemography& da = low.results.demography;
  const size_t s = da.stages;
  // Skips the matrices, whose elements CompareMatrices has handled: a stage matrix takes 4 lines
  // and one per stage, an sd matrix 1 line and one per stage, and each list follows a marker line.
  // With the marker at index 60, 3 stages and one matrix of each sort, sdMarker is 60 + 1 + 7 = 68
  // and sdEnd is 68 + 1 + 4 = 73.
  const size_t sdMarker = lowMarker + 1 + da.stageMatrices.size() * (4 + s);
  const size_t sdEnd = sdMarker + 1 + da.sdMatrices.size() * (1 + s);
  auto management = [sdEnd](const std::vector<std::string>& lines) {
    size_t i = sdEnd;
    while (i < lines.size() && lines[i].find("(pop mgmnt)") == std::string::npos) ++i;
    return i;
  };
  // Past this point the files can differ in length again, so the end of the block is searched for
  // in both. Without a management marker the search ends at the last line.
  const size_t lowManagement = management(low.lines);
  const size_t highManagement = management(high.lines);
  if (lowManagement != highManagement) {
    kept.push_back(
        "the stage block's lines after its matrices differ in number: kept as in "
        "LOW");
  } else {
    for (size_t i = sdEnd; i < lowManagement; ++i) {
      if (low.lines[i] != high.lines[i]) {
        kept.push_back("line " + std::to_string(i + 1) + " (stage block) differs (\"" +
                       low.lines[i] + "\" and \"" + high.lines[i] + "\"): kept as in LOW");
      }
    }
    // "N (pop mgmnt)": N action lines follow.
    auto actions = [lowManagement](const std::vector<std::string>& lines) {
      if (lowManagement >= lines.size()) return 0L;
      const std::string& line = lines[lowManagement];
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos) return 0L;
      // When the count is the last word on its line, find_first_of returns npos; npos - first is
      // still longer than the rest of the line, and substr stops at its end.
      const std::string count = line.substr(first, line.find_first_of(" \t", first) - first);
      // A negative count is taken as 0, so the loop over the actions does not run.
      return std::max(0L, TNumberTools::ParseLong(count));
    };
    const long lowActions = actions(low.lines);
    const long highActions = actions(high.lines);
    if (lowActions != highActions) {
      kept.push_back("the management actions differ in number (" + std::to_string(lowActions) +
                     " and " + std::to_string(highActions) + "): kept as in LOW");
    } else {
      for (long k = 1; k <= lowActions; ++k) {
        const size_t i = lowManagement + static_cast<size_t>(k);
        // The count is read from the text and may promise more lines than the file holds, so both
        // ends are checked before the lines are read.
        if (i < low.lines.size() && i < high.lines.size() && low.lines[i] != high.lines[i]) {
          kept.push_back("line " + std::to_string(i + 1) + " (management action " +
                         std::to_string(k) + ") differs: kept as in LOW");
        }
      }
    }
  }
}

}  // namespace

// For each group the strata 0 to samples - 1 are shuffled, and then one point is placed at random
// within each. One generator serves the groups in turn, so a group's numbers depend on its
// position and on the sample count as well as on the seed.
std::vector<std::vector<double>> TDesign::LatinHypercube(size_t groups, size_t samples,
                                                         uint64_t seed) {
  // Zero is refused because the shuffle starts at samples - 1, which would wrap, and the points
  // are divided by the count. The upper limit keeps the strata and the bounds given to Below
  // within 32 bits.
  if (samples == 0 || samples > (size_t{1} << 31)) {
    throw TArgumentError("A design has 1 to 2147483648 samples, not " + std::to_string(samples));
  }
  Pcg32 random(seed);
  std::vector<std::vector<double>> draws(groups, std::vector<double>(samples));
  std::vector<uint32_t> order(samples);
  const double n = static_cast<double>(samples);
  for (size_t g = 0; g < groups; ++g) {
    for (size_t k = 0; k < samples; ++k) order[k] = static_cast<uint32_t>(k);
    // A Fisher-Yates shuffle from the end: place i takes one of the i + 1 entries not yet fixed,
    // itself included, which makes every order equally likely for ideal random numbers.
    for (size_t i = samples - 1; i > 0; --i) {
      std::swap(order[i], order[random.Below(static_cast<uint32_t>(i + 1))]);
    }
    for (size_t k = 0; k < samples; ++k) {
      // With 4 samples, stratum 2 and a uniform number of 0.5, u is 2.5 / 4 = 0.625, inside [0.5,
      // 0.75).
      const double u = (static_cast<double>(order[k]) + random.Uniform()) / n;
      // The sum can round up to `n`: 3 plus a number just under 1 may become 4, and 4 / 4 is 1.
      // The largest double below 1 is taken then, so the range stays half open, as Make demands of
      // draws that are read back.
      draws[g][k] = u < 1 ? u : std::nextafter(1.0, 0.0);
    }
  }
  return draws;
}

std::vector<TDesign::Value> TDesign::Compare(const std::string& lowPath,
                                             const std::string& highPath,
                                             std::vector<std::string>& kept) {
  const Read low = ReadModel(lowPath);
  const Read high = ReadModel(highPath);
  const TModelResults& a = low.results;
  const TModelResults& b = high.results;
  const TDemography& da = a.demography;
  const TDemography& db = b.demography;
  // These checks come before the comparisons because those use LOW's counts to index HIGH's
  // patches and matrices; a mismatch would read past the end.
  auto shape = [&](const std::string& what, size_t x, size_t y) {
    if (x != y) {
      throw TArgumentError(lowPath + " and " + highPath + " differ in " + what + " (" +
                           std::to_string(x) + " and " + std::to_string(y) +
                           "): a design varies models of the same shape");
    }
  };
  shape("their patches", a.patchLines.size(), b.patchLines.size());
  shape("their stages", da.stages, db.stages);
  shape("their stage matrices", da.stageMatrices.size(), db.stageMatrices.size());
  shape("their sd matrices", da.sdMatrices.size(), db.sdMatrices.size());

  std::vector<Value> values;
  // The order of these calls is the order of the value columns and, through the first value of a
  // group, of the groups. It thus decides which random numbers a group gets from a seed.
  CompareSettings(a, b, values, kept);
  CompareThresholds(a, b, values);
  ComparePatchFields(a, b, values, kept);
  CompareMatrices(da, db, values, kept);
  // CompareDispersalLines runs first, as its result is an argument, so its notes precede those on
  // the stage block.
  CompareStageBlockLines(low, high, CompareDispersalLines(low, high, kept), kept);
  return values;
}

TDesign::Table TDesign::Make(const std::string& low, const std::string& high, size_t samples,
                             uint64_t seed, const Table* draws, std::vector<std::string>& kept) {
  Table table;
  Make(low, high, samples, seed, draws, kept, table.header,
       [&table](std::vector<std::string>&& row) { table.rows.push_back(std::move(row)); });
  return table;
}

void TDesign::Make(const std::string& low, const std::string& high, size_t samples, uint64_t seed,
                   const Table* draws, std::vector<std::string>& kept,
                   std::vector<std::string>& header,
                   const std::function<void(std::vector<std::string>&&)>& take) {
  const std::vector<Value> values = Compare(low, high, kept);
  // Groups are listed in order of first appearance, not sorted; the index into this list is the
  // first index of `u`.
  std::vector<std::string> groups;
  for (const Value& value : values) {
    if (std::find(groups.begin(), groups.end(), value.group) == groups.end()) {
      groups.push_back(value.group);
    }
  }
  std::vector<std::vector<double>> u;
  if (draws != nullptr) {
    if (samples != 0 && samples != draws->rows.size()) {
      throw TArgumentError("The draws hold " + std::to_string(draws->rows.size()) +
                           " samples, not " + std::to_string(samples));
    }
    // The draws' row count replaces a `samples` of 0. Columns are then looked up by name, so the
    // draws may hold them in another order or have further ones, but a group without its column
    // stops the design.
    samples = draws->rows.size();
    for (const std::string& group : groups) {
      const auto at = std::find(draws->header.begin(), draws->header.end(), "u_" + group);
      if (at == draws->header.end()) {
        throw TArgumentError("The draws have no column u_" + group);
      }
      const size_t c = static_cast<size_t>(at - draws->header.begin());
      std::vector<double> column;
      for (const std::vector<std::string>& row : draws->rows) {
        // The conditional yields a temporary in both cases, and the reference keeps it alive for
        // this pass. A row too short for the column counts as an empty cell.
        const std::string& cell = c < row.size() ? row[c] : std::string();
        if (!TPatchLine::IsFiniteDecimal(cell)) {
          throw TArgumentError("The draws' u_" + group + " holds '" + cell + "', not a number");
        }
        const double value = TNumberTools::ParseDouble(cell);
        // Put as a negation, the test also refuses a value that compares false with everything, as
        // NaN does.
        if (!(value >= 0 && value < 1)) {
          throw TArgumentError("The draws' u_" + group + " holds " + cell + ", outside [0, 1)");
        }
        column.push_back(value);
      }
      u.push_back(std::move(column));
    }
  } else {
    u = LatinHypercube(groups.size(), samples, seed);
  }
  // The header is complete before the first row goes to `take`, so a caller can write it out at
  // that time. The rows below are built in the same order: file, draws, values.
  header.clear();
  header.push_back("file");
  for (const std::string& group : groups) header.push_back("u_" + group);
  for (const Value& value : values) header.push_back(value.target);
  // The group of each value, found once.
  std::vector<size_t> groupOf;
  for (const Value& value : values) {
    groupOf.push_back(
        static_cast<size_t>(std::find(groups.begin(), groups.end(), value.group) - groups.begin()));
  }
  // Leading zeros make the names sort in row order: with 100 samples, row 7 of a LOW named fox.mp
  // is "fox_007.mp".
  const size_t width = std::to_string(samples).size();
  const std::string stem = Stem(low);
  for (size_t k = 0; k < samples; ++k) {
    std::vector<std::string> row;
    std::string number = std::to_string(k + 1);
    row.push_back(stem + "_" + std::string(width - number.size(), '0') + number + ".mp");
    for (size_t g = 0; g < groups.size(); ++g) row.push_back(TModelEditor::PlainDecimal(u[g][k]));
    for (size_t v = 0; v < values.size(); ++v) {
      const Value& value = values[v];
      // Low 10, high 20 and u = 0.25 give 12.5, which a whole-number field rounds to 12. LOW's
      // value may be the larger one; the difference is then negative, and a growing u moves the
      // value down.
      double x = value.low + u[groupOf[v]][k] * (value.high - value.low);
      if (value.whole) x = std::nearbyint(x);  // half to even
      row.push_back(TModelEditor::PlainDecimal(x));
    }
    take(std::move(row));
  }
}

// A cell is quoted also when it holds a carriage return or line feed, and a quote inside is
// doubled: a"b is written as "a""b". ReadCsv undoes both.
void TDesign::WriteCsvRow(const std::vector<std::string>& cells, std::ostream& out) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out << ',';
    const std::string& text = cells[i];
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
      out << text;
      continue;
    }
    out << '"';
    for (const char c : text) out << (c == '"' ? "\"\"" : std::string(1, c));
    out << '"';
  }
  out << '\n';
}

void TDesign::WriteCsv(const Table& table, std::ostream& out) {
  WriteCsvRow(table.header, out);
  for (const std::vector<std::string>& row : table.rows) WriteCsvRow(row, out);
}

// Reads character by character, with `quoted` telling whether commas and line feeds are data or
// separators. The first row becomes the header, and later rows must have as many cells, which lets
// WriteRow index a row by the header's columns.
TDesign::Table TDesign::ReadCsv(const std::string& text, const std::string& source) {
  Table table;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool any = false;
  auto endRow = [&] {
    row.push_back(cell);
    cell.clear();
    if (table.header.empty()) {
      // A blank line after the header arrives as a row of one empty cell and is skipped. Row
      // numbers in the message count from 1 after the header, without such lines.
      table.header = row;
    } else if (!(row.size() == 1 && row[0].empty())) {
      if (row.size() != table.header.size()) {
        throw TFormatError("Row " + std::to_string(table.rows.size() + 1) + " of " + source +
                               " has " + std::to_string(row.size()) + " cells, not " +
                               std::to_string(table.header.size()),
                           source);
      }
      table.rows.push_back(row);
    }
    row.clear();
  };
  // A table saved as "CSV UTF-8" by Excel opens with a byte order mark.
  const size_t first = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      // Two quotes inside a quoted cell stand for one, and the second is stepped over; a single
      // quote ends the quoted part.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\n') {
      // Takes off the carriage return of a Windows line end, which would otherwise stick to the
      // last cell of the row.
      if (!cell.empty() && cell.back() == '\r') cell.pop_back();
      endRow();
    } else {
      cell += c;
    }
  }
  // Closes a last row that has no line feed. After a final line feed both the cell and the row are
  // empty, and no extra row is made.
  if (any && (!cell.empty() || !row.empty())) endRow();
  if (table.header.empty()) throw TFormatError(source + " holds no design table", source);
  return table;
}

namespace {

// The file system's view of a name when it ignores case (as Windows' and macOS's do):
// ASCII letters folded to lower case.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// "rows 1, 2 and 4", from 1.
std::string RowList(const std::vector<size_t>& rows) {
  std::string text = rows.size() == 1 ? "row " : "rows ";
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) text += k + 1 == rows.size() ? " and " : ", ";
    text += std::to_string(rows[k] + 1);
  }
  return text;
}

// The path of each row's file inside `folder` (made, and resolved to its real path).
// Refuses the design, before anything is written, for a name that is not a plain file
// name, for names that the file system takes for one file (case-insensitively too), and
// for a target that is a symbolic link or is the model or another input. Throws
// TFormatError naming the rows.
std::vector<std::string> RowTargets(const TDesign::Table& design, size_t fileAt,
                                    const std::string& folder,
                                    const std::vector<std::string>& inputs,
                                    const std::string& designFile) {
  // With a null buffer realpath allocates the result with malloc, hence the owner that calls free.
  // The folder must exist by now, so Write makes it before this call.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) {
    throw TFileError("Cannot use the folder " + folder + ": " + TError::SystemMessage(errno),
                     folder);
  }
  const std::string inside = real.get();
  std::vector<std::string> targets;
  std::map<std::string, std::vector<size_t>> byName;
  // Faults are gathered and thrown together at the end, so that a user sees the bad rows in one
  // go.
  std::vector<std::string> faults;
  for (size_t k = 0; k < design.rows.size(); ++k) {
    const std::string& name = design.rows[k][fileAt];
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      faults.push_back("row " + std::to_string(k + 1) + ": its file name '" + name +
                       "' is not a plain file name");
      // An empty entry keeps targets[k] in step with row k. It is never written to, because the
      // fault just added makes the function throw.
      targets.emplace_back();
      continue;
    }
    byName[Folded(name)].push_back(k);
    const std::string target = inside + "/" + name;
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. A name that does not exist yet
    // fails the call and passes this test.
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      faults.push_back("row " + std::to_string(k + 1) + ": " + target +
                       " is a symbolic link, which a design never writes through");
    }
    for (const std::string& input : inputs) {
      if (TAtomicFile::SameFile(target, input)) {
        faults.push_back("row " + std::to_string(k + 1) + ": " + target + " is " + input +
                         ", which the design reads; it is never replaced");
      }
    }
    targets.push_back(target);
  }
  for (const auto& [folded, rows] : byName) {
    if (rows.size() < 2) continue;
    std::string names;
    for (const size_t k : rows) {
      const std::string& name = design.rows[k][fileAt];
      // The quotes around the name make the search match whole names, so a.mp is not taken as
      // listed because of ba.mp, and a repeated spelling is shown once.
      if (names.find("'" + name + "'") == std::string::npos) {
        names += (names.empty() ? "'" : ", '") + name + "'";
      }
    }
    faults.push_back(RowList(rows) + " name one file (" + names +
                     "; names that differ in case alone are one file on Windows and macOS)");
  }
  if (!faults.empty()) {
    std::string message =
        "Nothing of the design was written: a row's file must be its own, "
        "inside the folder, and of a plain name";
    for (const std::string& fault : faults) message += "\n  " + fault;
    throw TFormatError(message, designFile);
  }
  return targets;
}

}  // namespace

namespace {

// Writes row `k` of `design` as `out`: the model's bytes with the row's values as edits.
// Returns why the row failed; empty when it was written.
std::string WriteRow(const TDesign::Table& design, size_t k, size_t fileAt, const std::string& out,
                     const std::string& bytes, const std::string& model,
                     const std::vector<std::string>& inputs, bool overwrite) {
  try {
    struct stat status {};
    // lstat also finds a symbolic link whose target is missing, so such a name counts as taken.
    if (!overwrite && ::lstat(out.c_str(), &status) == 0) {
      throw TFileError(out + " exists already (give --overwrite to replace it)", out);
    }
    const std::vector<std::string>& row = design.rows[k];
    std::vector<std::string> edits;
    for (size_t c = 0; c < design.header.size(); ++c) {
      const std::string& column = design.header[c];
      // The draws are a record of how the values were made and no inputs of the model. The other
      // columns become edits such as "rmax[3]=0.5".
      if (c == fileAt || column.rfind("u_", 0) == 0) continue;
      edits.push_back(column + "=" + row[c]);
    }
    TModelEditor::Options options;
    options.stripResults = true;
    options.overwrite = overwrite;
    options.inputs = inputs;
    TModelEditor::EditRead(bytes, model, out, edits, options);
    return "";
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// The bytes of `model`, read and checked once for a design: a file in the program's
// layout. Throws TFormatError for another file.
std::string DesignModel(const std::string& model) {
  TModelEditor::RequireFile(model);
  TModelResults results;
  // The parse serves as a check, and its patches are dropped at once. The rows are edits of the
  // raw bytes returned below.
  std::unique_ptr<TPatches>(TMPParser::LoadMP(model, 1, &results));
  if (!results.layout) {
    throw TFormatError(model + " is not in the program's layout: a design edits such files", model);
  }
  return TModelEditor::ReadWhole(model);
}

}  // namespace

size_t TDesign::Write(
    const Table& design, const std::string& model, const std::string& folder, size_t jobs,
    bool overwrite,
    const std::function<void(size_t, const std::string&, const std::string&)>& failed,
    const std::function<void(size_t)>& done, const std::string& designFile,
    const std::function<bool()>& interrupted) {
  const auto fileColumn = std::find(design.header.begin(), design.header.end(), "file");
  if (fileColumn == design.header.end()) {
    throw TArgumentError("The design has no column 'file'");
  }
  const size_t fileAt = static_cast<size_t>(fileColumn - design.header.begin());
  // The model is read and checked once; each row is an edit of its bytes.
  const std::string bytes = DesignModel(model);
  std::error_code made;
  // A folder that is there already is no error for this overload, so `made` is set just when the
  // folder cannot be had.
  std::filesystem::create_directories(folder, made);
  if (made) {
    throw TFileError("Cannot make the folder " + folder + ": " + made.message(), folder);
  }
  std::vector<std::string> inputs = {model};
  if (!designFile.empty()) inputs.push_back(designFile);
  const std::vector<std::string> targets = RowTargets(design, fileAt, folder, inputs, designFile);
  // Guards `next`, `failures` and `stopped`, which the workers and the polling thread share. The
  // table, the bytes and the targets are read by the workers without it, as nothing changes them
  // once the threads run.
  TMutex mutex;
  size_t next = 0;
  size_t failures = 0;
  bool stopped = false;
  auto work = [&](size_t) {
    for (;;) {
      size_t k;
      {
        TLock lock(mutex);
        if (next >= design.rows.size() || stopped) return;
        // A row is claimed under the lock and written outside it, so threads never share a row and
        // the slow work runs side by side.
        k = next++;
      }
      const std::string message =
          WriteRow(design, k, fileAt, targets[k], bytes, model, inputs, overwrite);
      // The callbacks run with the lock held: they come one at a time, but on the worker threads
      // and in the order rows finish, which need not be the table's. A slow callback holds up the
      // other workers.
      TLock lock(mutex);
      if (!message.empty()) {
        ++failures;
        if (failed) failed(k + 1, design.rows[k][fileAt], message);
      }
      if (done) done(k + 1);
    }
  };
  TWorkers workers;
  // At least one thread and no more than there are rows: 8 jobs for 3 rows give 3 threads, and 0
  // jobs give 1.
  const size_t threads = std::max<size_t>(1, std::min(jobs, design.rows.size()));
  if (interrupted) {
    // The caller's interrupts are polled on this thread, which then writes no more rows.
    workers.Start(threads, work, TWorkers::TRefusal::kThrow);
    for (;;) {
      {
        TLock lock(mutex);
        // Once the last row is claimed there is nothing left to hold back, so polling ends and
        // Join waits for the rows still being written.
        if (next >= design.rows.size()) break;
      }
      // Asked without the lock, so that a slow answer does not hold up the workers.
      if (interrupted()) {
        TLock lock(mutex);
        stopped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    workers.Start(threads, work, TWorkers::TRefusal::kRunHere);
  }
  // Must come before `stopped` and `failures` are read without the lock, and before the locals
  // that the workers refer to go out of scope.
  workers.Join();
  if (stopped) {
    throw TCancelledError(
        "The design was interrupted: the rows written before it are whole, "
        "the others were not written");
  }
  return failures;
}

}  // namespace ternwick
