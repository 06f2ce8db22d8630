#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tables/TRangeTables.h"

namespace ternwick {

// What a NetCDF study is made of: the model files, the names they have in the file
// (the paths as the caller gave them), the file to write and what made it.
struct TNetcdfRequest {
  std::vector<std::string> files;     // the paths opened, in the study's order
  std::vector<std::string> labels;    // one a file for the `file` coordinate; empty: `files`
  std::string out;                    // the NetCDF file to write
  std::string outLabel = "--netcdf";  // names `out` in messages (the packages' argument)
  size_t jobs = 1;                    // files read at once (0: the number of cores)
  bool overwrite = false;             // `out` may replace an existing file holding a model
  std::string source;                 // the tool and its version, for the global attributes
  std::string history;                // the command that made the study, for the global attributes
};

// A study of many model files as one NetCDF-4 file (CF-1.8): dimensions `file`, `year`
// and `patch` (and `threshold` with thresholds in the settings), each with its coordinate
// variable; the patch blocks' populations (file, year, patch); the coordinates (file,
// patch); every number column of the metrics table (file, year); the about record's
// columns (file); and the risk curves (file, threshold). Files are read on worker
// threads and written one by one as they come, in order, so memory holds about a file a
// thread. Holds no state.
class TNetcdfStudy {
 public:
  // Whether this build writes NetCDF (it was built with the NetCDF library).
  static bool Available();

  // Refuses a request before anything is read: throws TArgumentError when this build has
  // no NetCDF ("this build of Ternwick has no NetCDF support ..."), for no files, for a
  // label count that is not the file count, when `out` is one of the model files, and
  // TFileError when `out` exists and is not a regular file, or, unless request.overwrite,
  // holds a model file (see TAtomicFile::Guard).
  static void Check(const TNetcdfRequest& request);

  // Checks `request`, then reads its files with `settings` and writes the study to a
  // temporary file beside request.out, which is checked by reading it back and then
  // renamed to it. Notes (a file without results, a long smoothing window) go to `notes`
  // in the order of the files. Every file must have the first file's patches, by name in
  // order, and each file with results the span of years of the first such file; a file
  // without results has missing values in its year and threshold slices. Throws (and
  // writes nothing) for the first file that fails to read or differs, naming it and how,
  // and TFileError when the study cannot be written. `poll` is asked about every 50 ms
  // whether to stop; when it says so, Write stops, writes nothing and returns false.
  static bool Write(const TRangeSettings& settings, const TNetcdfRequest& request,
                    std::ostream& notes, const std::function<bool()>& poll = nullptr);
};

}  // namespace ternwick
