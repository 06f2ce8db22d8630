#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ternwick {

// A Latin hypercube design between a low and a high model, and the model files of its
// rows. Every numeric input that differs between LOW and HIGH varies: the numeric fields
// of the patch list, replications, duration, the thresholds and crossing step, and the
// elements of the stage and sd matrices. Values share a draw by group: a patch-list field
// for all patches (u_rmax), a stage matrix's first row (u_stage_matrix1_fecundity) and its
// other rows (u_stage_matrix1_survival), an sd matrix (u_sd_matrix1), each setting. A
// value is low + u (high - low); whole-number fields are rounded half to even.
class TDesign {
 public:
  // One varied value: its edit target ("rmax[3]"), its group, its low and high value.
  struct Value {
    std::string target;
    std::string group;
    double low;
    double high;
    bool whole;
  };

  // The design: a table with the column `file`, the draws u_<group> and the values.
  struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };

  // The values that differ between `low` and `high` (model files in the program's
  // layout, with the same patches, stages and matrix counts, else TArgumentError), in the
  // order of the file. Differences that cannot vary (texts, the dispersal and correlation
  // lines, ...) go to `kept`, one line each: they stay as in LOW.
  static std::vector<Value> Compare(const std::string& low, const std::string& high,
                                    std::vector<std::string>& kept);

  // `samples` rows of the design, drawn with `seed`, or with the u_ columns of `draws`
  // (an earlier design's table; then `samples` is its row count, or 0 to take it). File
  // names are LOW's stem, "_" and the row's number to the width of `samples`.
  static Table Make(const std::string& low, const std::string& high, size_t samples,
                    uint64_t seed, const Table* draws, std::vector<std::string>& kept);

  // Make, row by row: sets `header`, then gives `take` each row as it is made, so that
  // a design of many rows is never held whole.
  static void Make(const std::string& low, const std::string& high, size_t samples,
                   uint64_t seed, const Table* draws, std::vector<std::string>& kept,
                   std::vector<std::string>& header,
                   const std::function<void(std::vector<std::string>&&)>& take);

  // The draws of a Latin hypercube: for each of `groups` groups, `samples` numbers in
  // [0, 1), one in each of [k / samples, (k + 1) / samples), in random order; draws[g][k].
  // The same for the same seed on every platform (a PCG32 generator).
  static std::vector<std::vector<double>> LatinHypercube(size_t groups, size_t samples,
                                                         uint64_t seed);

  // The table as CSV (a cell quoted when it holds a comma or quote), and read back.
  static void WriteCsv(const Table& table, std::ostream& out);
  static void WriteCsvRow(const std::vector<std::string>& cells, std::ostream& out);
  static Table ReadCsv(const std::string& text, const std::string& source);

  // Writes one model file a row of `design` into `folder` (made if missing): `model` with
  // the row's values set and its results left out, through TModelEditor, on `jobs`
  // threads. Before any file is written, the rows' names are checked: each must be a
  // plain file name, no two may name one file (compared case-insensitively too, as
  // Windows and macOS compare them), and none may be a symbolic link or name `model` or
  // `designFile` (the table's own file, when it has one); else TFormatError names the
  // rows and nothing is written. A row that fails then is reported to `failed` (its
  // number from 1, the file and the message) and writes nothing; the others are
  // written. A file that exists already is such a failure unless `overwrite`. `done` is
  // called after each row. `interrupted`, when given, is asked on the calling thread
  // every 20 ms: true lets the rows being written finish, writes no other, and throws
  // TCancelledError. Returns the number of rows that failed. Throws for a model that does
  // not read or a design without a `file` column.
  static size_t Write(const Table& design, const std::string& model, const std::string& folder,
                      size_t jobs, bool overwrite,
                      const std::function<void(size_t, const std::string&, const std::string&)>&
                          failed,
                      const std::function<void(size_t)>& done,
                      const std::string& designFile = "",
                      const std::function<bool()>& interrupted = nullptr);
};

}  // namespace ternwick
