#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "model/TError.h"
#include "pictures/TRangePictures.h"
#include "tables/TRangeTables.h"

namespace ternwick {

// A faulty command line of TernwickRange: reported with the usage.
struct TUsageError : TArgumentError {
  using TArgumentError::TArgumentError;
};

// The text form of a table on standard output.
enum class TFormat { kCsv, kTsv, kJson };

// What TernwickRange answers in place of a table: its help, its version, or a listing
// of the tables or their columns.
enum class TAnswer { kNone, kHelp, kVersion, kColumns, kTables };

// What TernwickRange's command line asks for.
struct TRangeOptions {
  TRangeSettings settings;
  TFormat format = TFormat::kCsv;
  TRangeTable table = TRangeTable::kMetrics;
  std::string svgFile;
  std::string htmlFile;
  std::string netcdfFile;  // --netcdf: the study of the files as one NetCDF file
  std::string commandLine;  // the arguments as given, for the study's history
  std::string title;  // of the picture and the view; empty: from the file's name
  bool noSubtitle = false;  // --no-subtitle: no line of settings under the title
  bool overwrite = false;   // --overwrite: a picture or study may replace a model file
  // Many files: --start-year given, every other argument a file.
  bool batch = false;
  std::vector<std::string> files;
  long jobs = 0;  // 0: the number of cores
  bool failFast = false;
  bool quiet = false;
  bool acrossFiles = false;
  bool listColumns = false;  // --columns: the tables' columns, not a table of a file
  bool listTables = false;   // --tables: the tables and how the faces give them
  std::string file;          // the single file of the single-file form

  // The pictures asked for (--svg, --html, --title, --no-subtitle) of the single file.
  TPictureRequest Pictures() const;

  // The declaration of the table asked for, its columns as the settings make them (one
  // x_qNN column a quantile).
  TTableDeclaration Shown() const;

  // What the command line asks to be answered in place of a table.
  TAnswer answer = TAnswer::kNone;

  // Reads TernwickRange's arguments into `options`. Returns false when they ask for
  // --help, --version, --columns or --tables (`answer` says which), which read no
  // file. Throws TUsageError for a faulty command line and TArgumentError for a faulty
  // setting.
  static bool Parse(const std::vector<std::string>& args, TRangeOptions& options);

  // The usage's lines of the options that ask for a table, from the catalog: the option,
  // then its help wrapped to 80 columns under the others' help.
  static std::string TableOptionsHelp();
};

}  // namespace ternwick
