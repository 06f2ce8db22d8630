#pragma once

#include <atomic>
#include <istream>
#include <string>
#include <vector>

#include "model/TModelResults.h"
#include "model/TPatch.h"
#include "model/TPatches.h"
#include "reader/TBlockColumns.h"

namespace ternwick {

// Reads the plain-text model file (MP file) of a metapopulation model into a patch
// collection: the map resolution, the patch list (name, x, y) and the yearly population
// of every patch. Holds no state; every operation is static. Lines may end in a line
// feed or a carriage return and line feed, and the last line needs no line end.
class TMPParser {
 public:
  // Where a caller that wants the population section as one table takes the numbers of
  // the patch blocks (reader/TBlockColumns.h).
  using TBlockColumns = ternwick::TBlockColumns;

  // Which files the file-name forms below open. kAnyFile also reads a pipe or device
  // (`<(zcat model.mp.gz)`), whose opening and reading wait for a writer. kRegularFile
  // refuses anything but a regular file at once, without waiting for it:
  // "<file> is not a regular file". Many files and the packages take this one.
  enum class TFileKinds { kAnyFile, kRegularFile };

  // Appends to `tokens` the pieces of `text` between characters of the set `delimiters`.
  // Runs of delimiters separate like one; no token is empty; `tokens` is not cleared.
  static void Tokenize(const std::string& text, std::vector<std::string>& tokens,
                       const std::string& delimiters);

  // New patch from one patch-list line: comma-separated name, x, y and further fields
  // that are not read; empty fields are dropped first. Caller owns the patch.
  // Throws std::runtime_error when the line holds fewer than three fields.
  static TPatch* ParsePatchLine(std::string line);

  // Reads a model from `input`, from its current position; the first population of each
  // patch is stored under `startYear`, the next under startYear + 1 and so on.
  // Returns a new collection that the caller owns; on any failure nothing is returned
  // and nothing stays allocated. Throws std::runtime_error with:
  //  - "Patch does not exist" for a block header whose index names no patch;
  //  - a message naming the line for a patch line with fewer than three fields, a
  //    patch name given twice, a resolution line without a value before "km", a block
  //    header without an index, a data line without a value, and for input that ends
  //    before the population section is complete ("Unexpected end of file ...");
  //  - a message when the years would pass the largest `long`, or the input cannot
  //    be read.
  // Input without a patch list gives an empty collection; without a population
  // section, patches without years; without a resolution line, resolution 1.0.
  static TPatches* LoadMP(std::istream& input, long startYear);

  // As above, reading the named file; the messages name the file. A file that cannot
  // be opened or read throws a message with the file name and the reason.
  static TPatches* LoadMP(const std::string& fileName, long startYear);

  // As above, and when `results` is not null, also keeps every other number of the
  // file's results: each patch's sd, minimum and maximum beside its mean
  // (TPatch::GetStatistics; left out when `results->withPatchStatistics` is false, which
  // the reading keeps) and, in `results` (overwritten), the run's texts, the
  // "Pop. ALL" and occupancy series, local occupancy, the replications' extremes and the
  // sections after them (final stage abundances, harvest, risk of low harvest, average
  // stage abundances). Data lines with fewer numbers give NaN for the missing ones. In
  // the program's layout every section after the blocks is counted as the program writes
  // it, so a line lost, doubled or of another shape throws a message naming the line.
  static TPatches* LoadMP(std::istream& input, long startYear, TModelResults* results);
  static TPatches* LoadMP(const std::string& fileName, long startYear, TModelResults* results);

  // As above; when `cancel` is not null and becomes true while the file is read, throws
  // std::runtime_error("Reading <file> was interrupted"). Another thread may set it.
  // With `threads` above 1, a large population section has its numbers converted on up
  // to threads - 1 helper threads while this one reads and checks the lines: the same
  // collection and the same failures as with one thread.
  static TPatches* LoadMP(const std::string& fileName, long startYear, TModelResults* results,
                          const std::atomic<bool>* cancel, size_t threads = 1,
                          TFileKinds kinds = TFileKinds::kAnyFile);

  // As above, with the numbers of the patch blocks written into `columns` (not null)
  // instead of the patches: each block's populations, and its sd, min and max when
  // `results` is not null (NaN otherwise, and where a data line lacks them). A block
  // without any sd has no statistics: its rows keep those of an earlier block of the
  // same patch, NaN when there is none. The checks and failures are those above.
  static TPatches* LoadMP(const std::string& fileName, long startYear, TModelResults* results,
                          const std::atomic<bool>* cancel, size_t threads, TBlockColumns* columns,
                          TFileKinds kinds = TFileKinds::kAnyFile);

  // The inputs of a run file in the program's layout: its bytes up to the "Simulation
  // results" line that follows the "(pop mgmnt)" block, closed by the "-End of file-"
  // line in the file's own line end, as the program saves a model before it is run.
  // Empty when the bytes hold no such line.
  static std::string InputsOf(std::string_view bytes);

  // Reads the inputs alone of the run file `fileName` (InputsOf its bytes), for the tables
  // of inputs when its results are damaged: a run cut short keeps its inputs. Returns
  // null when the file holds no results section to leave out; throws as LoadMP, the
  // messages naming the file, for inputs that do not read.
  static TPatches* LoadInputs(const std::string& fileName, long startYear, TModelResults* results,
                              TFileKinds kinds = TFileKinds::kAnyFile);
};

}  // namespace ternwick
