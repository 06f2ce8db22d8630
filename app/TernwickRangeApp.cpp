#include "app/TernwickRangeApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "analysis/TCentroidTools.h"
#include "app/TConsole.h"
#include "geometry/TPointTools.h"
#include "model/TError.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"
#include "model/TSummaryTools.h"
#include "model/TTextTools.h"
#include "model/TMutex.h"
#include "model/TWorkers.h"
#include "pictures/TRangeHtml.h"
#include "pictures/TRangeSvg.h"
#include "tables/TRangeTables.h"

namespace ternwick {

namespace {

const char kVersion[] = "TernwickRange " TERNWICK_VERSION;

// A faulty command line: reported with the usage.
struct UsageError : TArgumentError {
  using TArgumentError::TArgumentError;
};

// The text form of a table on standard output.
enum class TFormat { kCsv, kTsv, kJson };

struct Options {
  TRangeSettings settings;
  TFormat format = TFormat::kCsv;
  TRangeTable table = TRangeTable::kMetrics;
  std::string svgFile;
  std::string htmlFile;
  std::string title;  // of the picture and the view; empty: from the file's name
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
};

// The option that asks for `table` (the catalog's), or null (the metrics).
const char* OptionOf(TRangeTable table) {
  const std::string& option = TTableCatalog::Of(table).option;
  return option.empty() ? nullptr : option.c_str();
}

// Sets `table` when `option` asks for a table.
bool TableOf(const std::string& option, TRangeTable& table) {
  for (const TTableDeclaration& declaration : TTableCatalog::All()) {
    if (!declaration.option.empty() && option == declaration.option) {
      table = declaration.table;
      return true;
    }
  }
  return false;
}

template <typename Number>
Number ParseWhole(const std::string& option, const std::string& text) {
  return TRangeSettings::ParseNumber<Number>(option, text);
}

// The paths of a file list, one a line ("-" reads standard input); empty lines are
// passed over and a trailing carriage return dropped.
std::vector<std::string> ReadFileList(const std::string& source) {
  std::ifstream file;
  std::istream* input = &std::cin;
  if (source != "-") {
    file.open(source);
    if (!file)
      throw UsageError("--files-from cannot open " + source + ": " + TError::SystemMessage(errno));
    input = &file;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(*input, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

std::string Catalog(TFormat format);
std::string Tables(TFormat format);

// The declaration of the table the options ask for, its columns as the settings make
// them (one x_qNN column a quantile).
TTableDeclaration Shown(const Options& options) {
  TTableDeclaration shown = TTableCatalog::Of(options.table);
  shown.columns = TRangeTables::ColumnsOf(options.table, options.settings);
  return shown;
}

// What the command line said so far, beside the options themselves.
struct CommandLine {
  std::vector<std::string> positional;
  std::vector<std::string> given;  // the options used, for the checks of what applies
  bool startYearGiven = false;
  const char* tableOption = nullptr;  // --patches, --totals, ...: the table asked for
};

// The options of the run rather than of the table: pictures, many files, listings.
template <typename Value, typename Flag>
void TakeRunOption(const std::string& name, Value value, Flag flag, Options& options,
                   CommandLine& line) {
  if (name == "--svg" || name == "--html") {
    std::string& file = name == "--svg" ? options.svgFile : options.htmlFile;
    file = value();
    if (file.empty()) throw UsageError(name + " needs a file name");
  } else if (name == "--title") {
    options.title = value();
  } else if (name == "--y-up") {
    flag();
    options.settings.yUp = true;
  } else if (name == "--start-year") {
    options.settings.startYear = ParseWhole<long>(name, value());
    options.batch = true;
    line.startYearGiven = true;
  } else if (name == "--files-from") {
    const std::vector<std::string> listed = ReadFileList(value());
    options.files.insert(options.files.end(), listed.begin(), listed.end());
  } else if (name == "--jobs") {
    options.jobs = ParseWhole<long>(name, value());
    if (options.jobs < 1) throw UsageError("--jobs needs 1 or more");
  } else {
    bool* const switches[] = {&options.failFast, &options.quiet, &options.acrossFiles,
                              &options.listColumns, &options.listTables};
    const char* const names[] = {"--fail-fast", "--quiet", "--across-files", "--columns",
                                 "--tables"};
    for (size_t k = 0; k < 5; ++k) {
      if (name != names[k]) continue;
      flag();
      *switches[k] = true;
      return;
    }
    throw UsageError("unknown option '" + name + "'");
  }
}

// Takes the option `name` whose value `value()` gives (or `flag()` checks there is none)
// into `options`. Returns false for --help and --version, answered on `out`. Throws
// UsageError for an unknown option or a faulty value.
template <typename Value, typename Flag>
bool TakeOption(const std::string& name, Value value, Flag flag, Options& options,
                CommandLine& line, std::ostream& out) {
  TRangeSettings& settings = options.settings;
  if (name == "--help" || name == "-h" || name == "--version") {
    flag();
    TConsole::WriteAndFlush(
        out, name == "--version" ? std::string(kVersion) + "\n" : TernwickRangeUsage());
    return false;
  } else if (name == "--proportion") {
    settings.SetProportion(ParseWhole<double>(name, value()), name);
  } else if (name == "--axis") {
    settings.SetAxis(value(), name);
  } else if (name == "--smooth") {
    settings.SetSmoothing(value(), name);
  } else if (name == "--clean") {
    settings.SetClean(ParseWhole<long>(name, value()), name);
  } else if (name == "--format") {
    const std::string format = value();
    const std::string lower = TTextTools::Lower(format);
    if (lower != "csv" && lower != "tsv" && lower != "json") {
      throw UsageError("--format takes csv, tsv or json, not '" + format + "'");
    }
    options.format = lower == "json"  ? TFormat::kJson
                     : lower == "tsv" ? TFormat::kTsv
                                      : TFormat::kCsv;
  } else if (TableOf(name, options.table)) {
    flag();
    if (line.tableOption != nullptr) {
      throw UsageError(std::string(line.tableOption) + " and " + name +
                       " ask for two tables: give one");
    }
    line.tableOption = OptionOf(options.table);
  } else if (name == "--aoo-cell") {
    settings.SetAooCell(ParseWhole<double>(name, value()), name);
  } else if (name == "--quantiles") {
    settings.SetQuantiles(value(), name);
  } else if (name == "--along") {
    settings.SetAlong(ParseWhole<double>(name, value()), name);
  } else if (name == "--thresholds") {
    settings.SetThresholds(value(), name);
  } else if (name == "--cell-size") {
    settings.SetCellSize(ParseWhole<double>(name, value()), name);
  } else if (name == "--unit") {
    settings.SetUnit(value(), name);
  } else if (name == "--order") {
    settings.SetOrder(value(), name);
  } else if (name == "--occupied-above") {
    settings.SetOccupiedAbove(ParseWhole<double>(name, value()), name);
  } else {
    TakeRunOption(name, value, flag, options, line);
  }
  return true;
}

// The files and the start year: one file and its start year, or many after --start-year.
void TakeFiles(Options& options, const CommandLine& line) {
  const bool fromList = !options.files.empty();
  if (line.startYearGiven || fromList) {
    if (!line.startYearGiven) throw UsageError("--files-from needs --start-year");
    options.batch = true;
    options.files.insert(options.files.begin(), line.positional.begin(), line.positional.end());
    // One of many files that is a pipe would stop the whole run waiting for a writer.
    options.settings.regularFilesOnly = true;
    if (options.files.empty()) throw UsageError("--start-year needs one or more model files");
    return;
  }
  if (line.positional.size() != 2) {
    throw UsageError("expected a model file and a start year, got " +
                     std::to_string(line.positional.size()) + " argument" +
                     (line.positional.size() == 1 ? "" : "s"));
  }
  options.file = line.positional[0];
  options.files = {line.positional[0]};
  options.settings.startYear = ParseWhole<long>("the start year", line.positional[1]);
}

// Each option given applies to the table and the run asked for.
void CheckWhatApplies(const Options& options, const CommandLine& line) {
  const bool metrics = options.table == TRangeTable::kMetrics;
  const bool picture = !options.svgFile.empty() || !options.htmlFile.empty();
  for (const std::string& name : line.given) {
    // Options that shape the metrics mean nothing for the other tables.
    const bool shapesMetrics = name == "--smooth" || name == "--axis" || name == "--proportion" ||
                               name == "--occupied-above" || name == "--aoo-cell" ||
                               name == "--quantiles" || name == "--along";
    if (shapesMetrics && !metrics) {
      throw UsageError(name + " does not apply to " + line.tableOption);
    }
    if (name == "--thresholds" && options.table != TRangeTable::kRisk) {
      throw UsageError("--thresholds applies to --risk only");
    }
    if (name == "--unit" && !options.settings.scaled) throw UsageError("--unit needs --cell-size");
    if (name == "--title" && !picture) {
      throw UsageError("--title names the picture of --svg or --html");
    }
    if (name == "--order" && options.table != TRangeTable::kPatches &&
        options.table != TRangeTable::kPatchList) {
      throw UsageError("--order applies to --patches and --patch-list only");
    }
    if (name == "--y-up" && !picture && !metrics) {
      throw UsageError("--y-up applies to the metrics and the picture only");
    }
  }
  if (options.acrossFiles && !TTableCatalog::Of(options.table).summarised) {
    throw UsageError(std::string("--across-files does not summarise ") + line.tableOption);
  }
  if (options.acrossFiles && !options.batch) {
    throw UsageError("--across-files needs many files (--start-year Y file...)");
  }
  if (!options.svgFile.empty() && options.files.size() != 1) {
    throw UsageError("--svg draws the picture of one model file");
  }
  if (!options.htmlFile.empty() && options.files.size() != 1) {
    throw UsageError("--html writes the view of one model file");
  }
}

// Answers --columns or --tables, which take only --format and read no file.
void AnswerListing(const Options& options, const CommandLine& line, std::ostream& out) {
  const std::string listing = options.listColumns ? "--columns" : "--tables";
  for (const std::string& name : line.given) {
    if (name != listing && name != "--format") {
      throw UsageError(listing + " takes only --format, not " + name);
    }
  }
  if (!line.positional.empty()) throw UsageError(listing + " reads no model file");
  TConsole::WriteAndFlush(out,
                          options.listColumns ? Catalog(options.format) : Tables(options.format));
}

// Returns false when --help, --version, --columns or --tables has been answered.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out) {
  CommandLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isOption =
        !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
    if (!isOption || arg == "--") {
      if (isOption) optionsEnded = true;
      if (!isOption) line.positional.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool inlineValue = equals != std::string::npos;
    line.given.push_back(name);
    // A value is the next argument, unless it is missing or looks like an option: then
    // the command line is faulty (a file named "--y-up" is never meant).
    auto value = [&]() -> std::string {
      if (inlineValue) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      const std::string& next = args[i + 1];
      if (next.size() > 1 && next[0] == '-' && !(next[1] >= '0' && next[1] <= '9') &&
          next[1] != '.') {
        throw UsageError(name + " needs a value, not the option '" + next + "'");
      }
      return args[++i];
    };
    auto flag = [&] {
      if (inlineValue) throw UsageError(name + " takes no value");
    };
    if (!TakeOption(name, value, flag, options, line, out)) return false;
  }
  if (options.listColumns || options.listTables) {
    AnswerListing(options, line, out);
    return false;
  }
  TakeFiles(options, line);
  // The patch list follows the file's own order unless --order says otherwise.
  if (options.table == TRangeTable::kPatchList &&
      std::find(line.given.begin(), line.given.end(), "--order") == line.given.end()) {
    options.settings.order = TPatchOrder::kIndex;
  }
  CheckWhatApplies(options, line);
  if (options.jobs == 0) {
    options.jobs = static_cast<long>(TWorkers::Default());
  }
  return true;
}

std::string JsonString(std::string_view text) {
  std::string quoted;
  TTextTools::AppendJsonString(quoted, text);
  return quoted;
}

void AppendJson(std::string& text, const TCell& cell) {
  switch (cell.kind) {
    case TCell::kLogical:
      text += cell.whole != 0 ? "true" : "false";
      break;
    case TCell::kWhole:
      text += std::to_string(cell.whole);
      break;
    case TCell::kNumber:
      if (std::isfinite(cell.number)) {
        TNumberTools::AppendShortest(text, cell.number);
      } else {
        text += "null";
      }
      break;
    case TCell::kText:
      text += JsonString(cell.text);
      break;
    case TCell::kMissing:
      text += "null";
      break;
  }
}

void AppendDelimited(std::string& text, const TCell& cell, char separator) {
  switch (cell.kind) {
    case TCell::kLogical:
      text += cell.whole != 0 ? "TRUE" : "FALSE";
      break;
    case TCell::kWhole:
      text += std::to_string(cell.whole);
      break;
    case TCell::kNumber:
      if (std::isnan(cell.number)) {
        text += "NA";
      } else {
        TNumberTools::AppendShortest(text, cell.number);
      }
      break;
    case TCell::kMissing:
      text += "NA";
      break;
    case TCell::kText: {
      const std::string utf8 = TTextTools::ToUtf8(cell.text);
      if (utf8.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) {
        text += utf8;
      } else {
        text += '"';
        for (const char c : utf8) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
      }
      break;
    }
  }
}

// A small listing in CSV, TSV or JSON (one object a row): `names` its columns, `rows`
// their cells.
std::string Listing(TFormat format, const std::vector<const char*>& names,
                    const std::vector<std::vector<TCell>>& rows) {
  std::string text;
  const char separator = format == TFormat::kTsv ? '\t' : ',';
  if (format == TFormat::kJson) {
    text = "[";
  } else {
    for (size_t i = 0; i < names.size(); ++i) {
      (text += i > 0 ? std::string(1, separator) : "") += names[i];
    }
    text += '\n';
  }
  bool first = true;
  for (const std::vector<TCell>& cells : rows) {
    if (format == TFormat::kJson) {
      text += first ? "\n  {" : ",\n  {";
      for (size_t i = 0; i < names.size(); ++i) {
        text += std::string(i > 0 ? ", \"" : "\"") + names[i] + "\": ";
        AppendJson(text, cells[i]);
      }
      text += "}";
    } else {
      for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += separator;
        AppendDelimited(text, cells[i], separator);
      }
      text += '\n';
    }
    first = false;
  }
  if (format == TFormat::kJson) text += "\n]\n";
  return text;
}

// The columns of every table, one row a column: table, column, type, unit, meaning.
std::string Catalog(TFormat format) {
  std::vector<std::vector<TCell>> rows;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    for (const TTableColumn& column : table.columns) {
      rows.push_back({TCell::Text(table.name), TCell::Text(column.name),
                      TCell::Text(TTableCatalog::TypeName(column)),
                      TCell::Text(TTableCatalog::UnitName(column.unit)),
                      TCell::Text(column.meaning)});
    }
  }
  return Listing(format, {"table", "column", "type", "unit", "meaning"}, rows);
}

// Every table, one row a table: its name, the option and the packages' function that
// give it (NA where none does), its key columns, whether it is summarised across files,
// and what a row is.
std::string Tables(TFormat format) {
  std::vector<std::vector<TCell>> rows;
  // The cells are views: the joined arguments live here until the listing is made.
  std::vector<std::string> joined(TTableCatalog::All().size());
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    std::string& arguments = joined[rows.size()];
    for (const std::string& argument : table.arguments) {
      arguments += (arguments.empty() ? "" : " ") + argument;
    }
    rows.push_back({TCell::Text(table.name), TCell::TextOrMissing(table.option),
                    TCell::TextOrMissing(table.help), TCell::TextOrMissing(table.function),
                    TCell::TextOrMissing(table.title), TCell::Text(arguments),
                    TCell::Whole(static_cast<long>(table.keys)), TCell::Logical(table.summarised),
                    TCell::Text(table.meaning)});
  }
  return Listing(format,
                 {"table", "option", "help", "function", "title", "arguments", "keys", "summarised",
                  "meaning"},
                 rows);
}

// Formats the rows of one table as CSV, TSV or JSON. The header and the end are written
// once for a whole run; the rows of each file are formatted on their own, on any
// thread. JSON rows each start with ",", which the writer drops before the first row.
class TableFormat {
 public:
  TableFormat(const Options& options, TTableDeclaration table)
      : options_(options), table_(std::move(table)) {
    if (options.batch && !table_.record) columns_.push_back("file");
    for (const TTableColumn& column : table_.columns) columns_.push_back(column.name);
  }

  bool Json() const { return options_.format == TFormat::kJson; }
  // A record table is one record a file: one object in JSON, several in a JSON list.
  bool Records() const { return table_.record; }

  std::string Header(const std::string& extraSettings) const {
    if (Json()) {
      if (Records()) return options_.batch ? "[" : "";
      std::string text = "{\n";
      if (!options_.batch) text += "  \"file\": " + JsonString(options_.file) + ",\n";
      text += "  \"start_year\": " + std::to_string(options_.settings.startYear) +
              ",\n  \"table\": " + JsonString(table_.name) + ",\n  \"settings\": {\"proportion\": ";
      TNumberTools::AppendShortest(text, options_.settings.proportion);
      text += std::string(", \"axis\": \"") + (options_.settings.axis == Axis::X ? "X" : "Y") +
              "\", \"smooth\": " + JsonString(options_.settings.smooth) + ", \"clean\": " +
              (options_.settings.clean ? std::to_string(options_.settings.cleanRun) : "null") +
              ", \"occupied_above\": ";
      TNumberTools::AppendShortest(text, options_.settings.occupiedAbove);
      text += ", \"unit\": " +
              JsonString(options_.settings.scaled ? options_.settings.UnitName() : "map units") +
              ", \"cell_size\": ";
      if (options_.settings.scaled) {
        TNumberTools::AppendShortest(text, options_.settings.cellSize);
      } else {
        text += "null";
      }
      text += std::string(", \"y_up\": ") + (options_.settings.yUp ? "true" : "false") +
              extraSettings + "},\n  \"rows\": [";
      return text;
    }
    std::string text;
    const char separator = options_.format == TFormat::kTsv ? '\t' : ',';
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i > 0) text += separator;
      text += columns_[i];
    }
    return text + '\n';
  }

  std::string Footer(bool anyRow) const {
    if (!Json()) return "";
    if (Records()) return options_.batch ? (anyRow ? "\n]\n" : "]\n") : "";
    return anyRow ? "\n  ]\n}\n" : "]\n}\n";
  }

  // Appends one row for `file` (its leading cell in the many-file form).
  void Row(std::string& text, const std::string& file, const std::vector<TCell>& cells) const {
    const bool withFile = options_.batch && !Records();
    if (Json()) {
      text += Records() ? (options_.batch ? ",\n  {" : "{") : ",\n    {";
      size_t column = 0;
      if (withFile) {
        text += "\"file\": " + JsonString(file);
        ++column;
      }
      for (size_t i = 0; i < cells.size(); ++i, ++column) {
        text += (column > 0 ? ", \"" : "\"") + columns_[column] + "\": ";
        AppendJson(text, cells[i]);
      }
      text += Records() && !options_.batch ? "}\n" : "}";
      return;
    }
    const char separator = options_.format == TFormat::kTsv ? '\t' : ',';
    if (withFile) {
      AppendDelimited(text, TCell::Text(file), separator);
      text += separator;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += separator;
      AppendDelimited(text, cells[i], separator);
    }
    text += '\n';
  }

  const std::vector<std::string>& Columns() const { return columns_; }

 private:
  const Options& options_;
  const TTableDeclaration table_;
  std::vector<std::string> columns_;
};

TableFormat MakeFormat(const Options& options) { return TableFormat(options, Shown(options)); }

// What reading one file gives: its rows, its notes and its failure.
struct FileOutcome {
  std::string rows;
  bool anyRow = false;
  // Set when the rows can go out while the file is read (one file at a time): called
  // with the rows so far, which it writes and clears.
  std::function<void(FileOutcome&)> drain;
  std::string notes;
  bool failed = false;  // the file failed: `error` says why
  std::string error;
  std::string settings;  // more JSON settings: the mean speeds of a single file
  // For --across-files: the file's rows, kept for the summary.
  TAcrossFiles across;
};

// Hands the rows so far to the outcome's drain once they fill a megabyte.
void Drain(FileOutcome& outcome) {
  if (outcome.drain && outcome.rows.size() >= (size_t{1} << 20)) outcome.drain(outcome);
}

// Takes the rows of one file's table: kept for --across-files, or formatted.
class OutcomeSink : public TRowSink {
 public:
  OutcomeSink(FileOutcome& outcome, const Options& options, const TableFormat& format,
              const std::string& file)
      : outcome_(outcome),
        options_(options),
        format_(format),
        file_(file),
        shown_(Shown(options)) {}

  void Row(const std::vector<TCell>& cells) override {
    if (options_.acrossFiles) {
      TRangeTables::KeepAcrossFiles(shown_, cells, outcome_.across);
    } else {
      format_.Row(outcome_.rows, file_, cells);
      Drain(outcome_);
    }
    outcome_.anyRow = true;
  }

 private:
  FileOutcome& outcome_;
  const Options& options_;
  const TableFormat& format_;
  const std::string& file_;
  const TTableDeclaration shown_;
};

// The file a picture named `path` is written to: `path` itself when it does not exist or
// is a regular file, the regular file it links to when it is a symbolic link (the link
// stays). Throws std::runtime_error for anything else (a device, a pipe, a folder),
// which a picture must never replace.
std::string PictureTarget(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return path;
  std::string target = path;
  if (S_ISLNK(status.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return path;  // a dangling link: the link is replaced
    target = resolved.get();
    if (::stat(target.c_str(), &status) != 0) return target;
  }
  if (!S_ISREG(status.st_mode)) {
    throw std::runtime_error("Cannot write picture " + path +
                             ": it exists and is not a regular file");
  }
  return target;
}

// Writes `text` to the picture file `path` (see PictureTarget) through a temporary file
// in the same folder, renamed into place: a failed run never leaves half a file.
void WriteWhole(const std::string& picture, const std::string& text) {
  const std::string path = PictureTarget(picture);
  // A new file of a name no other has, with the permissions of any new file (the
  // process's umask applies), beside the picture so that the rename stays on its disk.
  std::string pattern;
  int descriptor = -1;
  std::random_device seed;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    pattern = path + ".tmp-" + std::to_string(seed()) + "-" + std::to_string(attempt);
    errno = 0;
    descriptor = ::open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  auto fail = [&](int reason) {
    throw std::runtime_error(
        "Cannot write picture " + picture +
        (reason != 0 ? std::string(": ") + TError::SystemMessage(reason) : ""));
  };
  if (descriptor < 0) fail(errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      const int reason = errno;
      ::close(descriptor);
      std::remove(pattern.c_str());
      fail(reason);
    }
    done += static_cast<size_t>(wrote);
  }
  if (::close(descriptor) != 0 || std::rename(pattern.c_str(), path.c_str()) != 0) {
    const int reason = errno;
    std::remove(pattern.c_str());
    fail(reason);
  }
}

std::vector<TPoint> Hull(const TPatches* patches, long year, double threshold) {
  return TPointTools::FindConvexHull(TCentroidTools::GetOccupiedPoints(patches, year, threshold));
}

// The settings behind a picture, as one line of its subtitle.
std::string PictureSettings(const Options& options) {
  const TRangeSettings& s = options.settings;
  std::string text = "Edges: " + TNumberTools::ShortestToString(s.proportion * 100) +
                     "% of the population at each end of " + (s.axis == Axis::X ? "x" : "y") +
                     " \u00b7 smoothing: " + s.smooth + " \u00b7 occupied: population above " +
                     TNumberTools::ShortestToString(s.occupiedAbove);
  if (s.clean) text += " \u00b7 cleaned: runs of " + std::to_string(s.cleanRun) + " years";
  text += " \u00b7 units: " +
          (s.scaled ? std::string(s.UnitName()) + " (a map unit is " +
                          TNumberTools::ShortestToString(s.cellSize) + " " + s.UnitName() + ")"
                    : std::string("map units")) +
          " \u00b7 y " + (s.yUp ? "up" : "down");
  return text;
}

// The centroid series that the picture and the view draw, with their names and colours
// (the Okabe-Ito palette).
struct DrawnSeries {
  const char* id;
  std::string label;
  const char* colour;
  const TCentroids* series;
};

std::vector<DrawnSeries> DrawnPaths(const TRangeMetrics& m, const Options& options) {
  const std::string axis = options.settings.axis == Axis::X ? "x" : "y";
  return {
      {"path-weighted", "weighted centroid", "#D55E00", m.weighted.get()},
      {"path-low", "low edge (smallest " + axis + ")", "#0072B2", m.low.get()},
      {"path-high", "high edge (largest " + axis + ")", "#CC79A7", m.high.get()},
  };
}

// The title of the picture and the view: --title, else from the model file's name
// without its folder.
std::string RangeTitle(const Options& options) {
  if (!options.title.empty()) return options.title;
  const std::string& file = options.file;
  const size_t slash = file.find_last_of('/');
  return "Range dynamics of " + (slash == std::string::npos ? file : file.substr(slash + 1));
}

void WritePicture(const TPatches* patches, const TModelResults& results, const TRangeMetrics& m,
                  const Options& options) {
  TRangeSvg::Picture picture;
  picture.title = RangeTitle(options);
  picture.yUp = options.settings.yUp;
  picture.settings = PictureSettings(options);
  picture.unit = options.settings.scaled ? options.settings.UnitName() : "map units";
  for (const TPatch* patch : patches->GetPatchList()) {
    picture.patches.emplace_back(patch->GetX(), patch->GetY());
  }
  picture.years = TCentroidTools::MakeYearList(patches);
  picture.area = TCentroidTools::GetMCPAreas(patches, options.settings.occupiedAbove);
  for (const long year : picture.years) {
    picture.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  if (!picture.years.empty()) {
    picture.firstYear = picture.years.front();
    picture.lastYear = picture.years.back();
    for (const TPatch* patch : patches->GetPatchList()) {
      if (patch->IsOccupied(picture.lastYear, options.settings.occupiedAbove)) {
        picture.occupied.push_back(*patch->GetPoint());
        picture.occupiedPopulation.push_back(patch->GetYear(picture.lastYear));
      }
    }
    picture.hullFirst = Hull(patches, picture.firstYear, options.settings.occupiedAbove);
    picture.hullLast = Hull(patches, picture.lastYear, options.settings.occupiedAbove);
  }
  for (const DrawnSeries& path : DrawnPaths(m, options)) {
    TRangeSvg::Path drawn{path.id, path.label, path.colour, {}, {}};
    for (const long year : path.series->GetYearList()) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.years.push_back(year);
      drawn.points.emplace_back(point->X(), point->Y());
    }
    picture.paths.push_back(std::move(drawn));
  }
  picture.risk = TRiskPanels::Of(results, options.settings.startYear);

  WriteWhole(options.svgFile, TRangeSvg::Draw(picture));
}
// The interactive view of the range, year by year, written to --html's file.
void WriteView(const TPatches* patches, const TModelResults& results, const TRangeMetrics& m,
               const Options& options) {
  TRangeHtml::View view;
  view.title = RangeTitle(options);
  view.file = options.file;
  view.settings = PictureSettings(options);
  view.unit = options.settings.scaled ? options.settings.UnitName() : "map units";
  view.yUp = options.settings.yUp;
  view.occupiedAbove = options.settings.occupiedAbove;
  view.years = TCentroidTools::MakeYearList(patches);
  const std::vector<const TPatch*> list = patches->GetPatchList();
  for (const TPatch* patch : list) {
    view.names.push_back(patch->GetName());
    view.patches.push_back(*patch->GetPoint());
  }
  const double none = std::nan("");
  bool anySd = false;
  for (const long year : view.years) {
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      view.populations.push_back(population ? *population : none);
      const double sd = patch->GetStatistics(year).sd;
      anySd = anySd || std::isfinite(sd);
      view.sd.push_back(sd);
    }
    view.hulls.push_back(Hull(patches, year, options.settings.occupiedAbove));
    view.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  if (!anySd) view.sd.clear();
  view.area = TCentroidTools::GetMCPAreas(patches, options.settings.occupiedAbove);
  for (const DrawnSeries& path : DrawnPaths(m, options)) {
    TRangeHtml::Path drawn{path.label, path.colour, {}};
    for (const long year : view.years) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.points.push_back(point ? *point : TPoint(none, none));
    }
    view.paths.push_back(std::move(drawn));
  }
  view.risk = TRiskPanels::Of(results, options.settings.startYear);
  WriteWhole(options.htmlFile, TRangeHtml::Write(view));
}

// Reads one model file and formats its table. Failures become the outcome's error, so
// that the other files of a run go on.
FileOutcome ProcessFile(const std::string& file, const Options& options, const TableFormat& format,
                        std::function<void(FileOutcome&)> drain = nullptr) {
  FileOutcome outcome;
  outcome.drain = std::move(drain);
  std::ostringstream notes;
  try {
    const TRangeSettings& settings = options.settings;
    TModelResults results;
    const bool pictures = !options.svgFile.empty() || !options.htmlFile.empty();
    const std::unique_ptr<TPatches> patches = TRangeTables::Load(
        file, options.table, settings, notes, &results, nullptr, 1, nullptr, pictures);
    OutcomeSink sink(outcome, options, format, file);
    if (options.table != TRangeTable::kMetrics) {
      TRangeTables::Rows(file, options.table, patches.get(), results, settings, sink, notes);
    }
    if (options.table == TRangeTable::kMetrics || pictures) {
      const TRangeMetrics metrics =
          TRangeTables::Measure(patches.get(), settings, file, notes, &results);
      if (!options.svgFile.empty()) WritePicture(patches.get(), results, metrics, options);
      if (!options.htmlFile.empty()) WriteView(patches.get(), results, metrics, options);
      if (options.table == TRangeTable::kMetrics) {
        std::array<double, 3> speeds;
        TRangeTables::MetricRows(patches.get(), metrics, settings, sink, &speeds);
        // The mean speeds go into the JSON settings, which come before the rows.
        const char* names[3] = {"weighted", "low", "high"};
        outcome.settings = ", \"mean_speed\": {";
        for (size_t i = 0; i < 3; ++i) {
          outcome.settings += std::string(i > 0 ? ", \"" : "\"") + names[i] + "\": ";
          if (std::isfinite(speeds[i])) {
            TNumberTools::AppendShortest(outcome.settings, speeds[i]);
          } else {
            outcome.settings += "null";
          }
        }
        outcome.settings += "}";
      }
    }
  } catch (const std::bad_alloc&) {
    outcome.failed = true;
    outcome.error = "Out of memory while reading " + file;
  } catch (const std::exception& failure) {
    outcome.failed = true;
    outcome.error = failure.what();
  }
  if (outcome.failed) {
    // A failure is a failure even when it says nothing.
    if (outcome.error.empty()) outcome.error = "Reading " + file + " failed without a message";
    outcome.rows.clear();
    outcome.across = TAcrossFiles();
    outcome.anyRow = false;
  }
  outcome.notes = notes.str();
  return outcome;
}

// The rows of --across-files: for every key and number column of the table, the files'
// values summarised. The table's key columns lead each row.
std::string AcrossFiles(const TAcrossFiles& across, const Options& options, bool& anyRow) {
  Options plain = options;
  plain.batch = false;
  plain.file = std::to_string(options.files.size()) + " files";
  const TTableDeclaration source = Shown(options);
  TTableDeclaration summary = TTableCatalog::Of(TRangeTable::kAcrossFiles);
  summary.columns = TRangeTables::AcrossFilesColumns(source);
  TableFormat format(plain, summary);
  // Formats each row as it comes.
  class Rows : public TRowSink {
   public:
    Rows(TableFormat& format, bool& any) : format_(format), any_(any) {}
    void Row(const std::vector<TCell>& cells) override {
      format_.Row(text, "", cells);
      any_ = true;
    }
    std::string text;

   private:
    TableFormat& format_;
    bool& any_;
  } rows(format, anyRow);
  TRangeTables::AcrossFilesRows(source, across, rows);
  if (format.Json() && !rows.text.empty()) rows.text.erase(0, 1);
  return format.Header("") + rows.text + format.Footer(anyRow);
}

// A progress line on a terminal: files done, the total and an estimate of the time left.
class Progress {
 public:
  Progress(std::ostream& err, const Options& options)
      : err_(err),
        total_(options.files.size()),
        shown_(options.files.size() > 1 && !options.quiet && &err == &std::cerr && isatty(2)),
        start_(std::chrono::steady_clock::now()) {}

  void Done(size_t done) {
    if (!shown_) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
    err_ << "\r" << done << "/" << total_ << " files, about " << static_cast<long>(left + 0.5)
         << " s left \033[K";
    err_.flush();
  }

  void Clear() {
    if (!shown_) return;
    err_ << "\r\033[K";
    err_.flush();
  }

 private:
  std::ostream& err_;
  size_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point start_;
};

// Reads the files of a run ahead on worker threads, a window of them at a time, and
// hands their outcomes over in the order of the files. Destroying it stops and joins the
// workers.
class FilesAhead {
 public:
  FilesAhead(const Options& options, const TableFormat& format, size_t threads)
      : options_(options), format_(format), window_(2 * threads), slots_(options.files.size()) {
    workers_.Start(
        threads, [this](size_t) { Work(); }, TWorkers::TRefusal::kThrow, [this] { Stop(); });
  }
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;
  ~FilesAhead() { Stop(); }

  // The outcome of file `i`, once read; files are taken in order.
  FileOutcome Take(size_t i) {
    TLock lock(mutex_);
    while (!slots_[i].has_value()) lock.Wait(changed_);
    FileOutcome outcome = std::move(*slots_[i]);
    slots_[i].reset();
    written_ = i + 1;
    lock.Unlock();
    changed_.notify_all();
    return outcome;
  }

  // Stops the workers (a file being read is finished) and joins them.
  void Stop() {
    {
      TLock lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    workers_.Join();
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        TLock lock(mutex_);
        while (!stop_ && next_ < slots_.size() && next_ >= written_ + window_) {
          lock.Wait(changed_);
        }
        if (stop_ || next_ >= slots_.size()) return;
        i = next_++;
      }
      FileOutcome outcome = ProcessFile(options_.files[i], options_, format_);
      {
        TLock lock(mutex_);
        slots_[i] = std::move(outcome);
      }
      changed_.notify_all();
    }
  }

  const Options& options_;
  const TableFormat& format_;
  const size_t window_;  // files read ahead of the one written, at most
  TMutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<FileOutcome>> slots_ TERNWICK_GUARDED_BY(mutex_);
  size_t next_ TERNWICK_GUARDED_BY(mutex_) = 0;     // the next file to read
  size_t written_ TERNWICK_GUARDED_BY(mutex_) = 0;  // files handed over
  bool stop_ TERNWICK_GUARDED_BY(mutex_) = false;
  TWorkers workers_;  // joined by Stop() before the members above go
};

// Writes a run's table: the header before the first rows, each file's rows as they come,
// the end after the last.
class RunOutput {
 public:
  RunOutput(std::ostream& out, const Options& options, const TableFormat& format)
      : out_(out), options_(options), format_(format) {}

  // Writes a file's rows so far, after the header when none has been written yet.
  void Emit(FileOutcome& outcome) {
    std::string text;
    if (!headerWritten_) {
      text = format_.Header(options_.batch ? "" : outcome.settings);
      headerWritten_ = true;
    }
    if (format_.Json() && !anyRow_ && !outcome.rows.empty() && outcome.rows[0] == ',') {
      outcome.rows.erase(0, 1);
    }
    anyRow_ = anyRow_ || !outcome.rows.empty();
    text += outcome.rows;
    outcome.rows.clear();
    TConsole::WriteAndFlush(out_, text);
  }

  void Finish() {
    if (headerWritten_) TConsole::WriteAndFlush(out_, format_.Footer(anyRow_));
  }

 private:
  std::ostream& out_;
  const Options& options_;
  const TableFormat& format_;
  bool headerWritten_ = false;
  bool anyRow_ = false;
};

// Reads every file on `jobs` threads and writes the table in the files' order, each
// file's rows as soon as every earlier file is done; at most two files a thread are
// read ahead, so memory is bounded by the threads, not by the number of files.
int RunFiles(const Options& options, std::ostream& out, std::ostream& err) {
  const TableFormat format = MakeFormat(options);
  const size_t count = options.files.size();
  const size_t threads = std::min(count, static_cast<size_t>(options.jobs));
  std::unique_ptr<FilesAhead> ahead;
  if (threads > 1) ahead = std::make_unique<FilesAhead>(options, format, threads);
  RunOutput output(out, options, format);
  Progress progress(err, options);
  bool failed = false;
  TAcrossFiles across;
  for (size_t i = 0; i < count; ++i) {
    // One file at a time, its rows go out while it is read.
    FileOutcome outcome =
        ahead ? ahead->Take(i)
              : ProcessFile(options.files[i], options, format,
                            options.acrossFiles
                                ? nullptr
                                : std::function<void(FileOutcome&)>(
                                      [&output](FileOutcome& rows) { output.Emit(rows); }));
    progress.Done(i + 1);
    if (!outcome.notes.empty() || outcome.failed) {
      progress.Clear();
      err << outcome.notes;
      if (outcome.failed) err << outcome.error << "\n";
      err.flush();
    }
    if (outcome.failed) {
      failed = true;
      if (options.failFast) break;
    } else if (options.acrossFiles) {
      across.Merge(outcome.across);
    } else {
      output.Emit(outcome);
    }
  }
  if (ahead) ahead->Stop();
  progress.Clear();
  if (!options.acrossFiles) {
    output.Finish();
  } else if (!across.Empty() || !failed) {
    bool anySummary = false;
    TConsole::WriteAndFlush(out, AcrossFiles(across, options, anySummary));
  }
  return failed ? 1 : 0;
}

// The same file, whatever path spelling names it.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The same file, or for files that do not exist yet the same path once made absolute,
// with "." and ".." and symbolic links resolved as far as the path exists.
bool SamePath(const std::string& a, const std::string& b) {
  if (a == b || SameFile(a, b)) return true;
  std::error_code failed;
  const std::filesystem::path first = std::filesystem::weakly_canonical(a, failed);
  if (failed) return false;
  const std::filesystem::path second = std::filesystem::weakly_canonical(b, failed);
  return !failed && first == second;
}

// The usage's lines of the options that ask for a table, from the catalog: the option,
// then its help wrapped to 80 columns under the others' help.
std::string TableOptionsHelp() {
  const size_t indent = 18;
  const size_t width = 80;
  std::string text;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    if (table.option.empty()) continue;
    std::string line = "  " + table.option;
    line += line.size() + 1 < indent ? std::string(indent - line.size(), ' ') : " ";
    size_t start = 0;
    while (start < table.help.size()) {
      size_t end = table.help.find(' ', start);
      if (end == std::string::npos) end = table.help.size();
      const std::string word = table.help.substr(start, end - start);
      if (line.size() + word.size() + 1 > width - 1 && line.size() > indent) {
        text += line + "\n";
        line = std::string(indent, ' ');
      } else if (line.size() > indent) {
        line += ' ';  // a second space between words stays, as in "Min.  Max."
      }
      line += word;
      start = end + 1;
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace

std::string TernwickRangeUsage() {
  return "Usage: TernwickRange [options] file start_year\n"
         "       TernwickRange [options] --start-year Y file...\n"
         "Yearly range metrics of metapopulation model files as a table on standard output.\n"
         "\n"
         "Options:\n"
         "  --proportion P  share of each year's total population gathered from each end of\n"
         "                  the axis for the edge centroids (0 < P <= 1, default 0.1)\n"
         "  --axis X|Y      axis along which the edges are taken (default Y)\n"
         "  --smooth S      none, median:N, mean:N or exp:A, applied to every centroid\n"
         "                  series (default none)\n"
         "  --clean N       first drop patches that never have N adjacent recorded years\n"
         "                  of nonzero population\n"
         "  --occupied-above T  a patch is occupied when its population is above T\n"
         "                  (default 0): the occupied count, the MCP and the plain centroid\n"
         "  --cell-size S   the size of one map unit in --unit: every coordinate is scaled\n"
         "                  by S, areas by S squared (default: map units)\n"
         "  --unit m|km     the unit of --cell-size (default km)\n"
         "  --aoo-cell C    the side of the cells of the area of occupancy (aoo), in the\n"
         "                  output unit (default: 2 km with --cell-size, else no aoo)\n"
         "  --quantiles Q   the quantiles of the x_qNN, y_qNN and along_qNN columns, as\n"
         "                  a,b,c (each above 0 and below 1; default 0.05,0.5,0.95)\n"
         "  --along DEG     also the quantiles of the position along this bearing\n"
         "                  (degrees clockwise from the top of the map)\n"
         "  --format F      csv, tsv or json (default csv)\n"
         "  --order O       the patches of each year of --patches by name (default) or\n"
         "                  by index, their place in the file's patch list\n"
         "  --thresholds T  the thresholds of --risk, as a,b,c (default: 101 from 0 to\n"
         "                  the largest maximum)\n"
         "  --svg FILE      also draw the range's movement as an SVG picture in FILE\n"
         "                  (a PNG: rsvg-convert -o FILE.png FILE, from librsvg2-bin)\n"
         "  --html FILE     also write an interactive view of the range, year by year,\n"
         "                  as one self-contained HTML page in FILE\n"
         "  --title TEXT    the title of the picture and the view (default: \"Range\n"
         "                  dynamics of\" and the file's name)\n"
         "  --y-up          y grows upward on the map (default: downward, as the rows of\n"
         "                  the habitat map run); bearings and pictures follow it\n"
         "\n"
         "Tables, one in place of the yearly metrics (--columns lists their columns):\n" +
         TableOptionsHelp() +
         "\n"
         "Many files (a leading file column, rows in the order of the files):\n"
         "  --start-year Y  the start year of every file; all other arguments are files\n"
         "  --files-from F  more files, one path a line (- for standard input)\n"
         "  --jobs N        files read at once (default: the number of cores)\n"
         "  --fail-fast     stop at the first file that fails (default: go on, status 1)\n"
         "  --across-files  one row per year (threshold, line, patch) and metric,\n"
         "                  summarised across the files: n, mean, sd, min, q025, median,\n"
         "                  q975, max (R's type 7)\n"
         "  --quiet         no progress line on a terminal\n"
         "\n"
         "  --columns       list every table's columns with type, unit and meaning\n"
         "                  (with --format), and read no file\n"
         "  --tables        list every table: its option, the packages' function, its\n"
         "                  keys and what a row is (with --format), and read no file\n"
         "  --help          show this help\n"
         "  --version       show the version\n";
}

int RunTernwickRange(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Options options;
    if (!ParseOptions(args, options, out)) return 0;
    if (!options.svgFile.empty() && SameFile(options.svgFile, options.files.front())) {
      throw UsageError("--svg " + options.svgFile + " is the model file " + options.files.front() +
                       ": the picture would overwrite it");
    }
    if (!options.htmlFile.empty() && SameFile(options.htmlFile, options.files.front())) {
      throw UsageError("--html " + options.htmlFile + " is the model file " +
                       options.files.front() + ": the view would overwrite it");
    }
    if (!options.svgFile.empty() && !options.htmlFile.empty() &&
        SamePath(options.svgFile, options.htmlFile)) {
      throw UsageError("--svg and --html name the same file " + options.htmlFile +
                       ": one would overwrite the other");
    }
    // Refused before the model is read, so nothing is written.
    if (!options.svgFile.empty()) PictureTarget(options.svgFile);
    if (!options.htmlFile.empty()) PictureTarget(options.htmlFile);
    return RunFiles(options, out, err);
  } catch (const TArgumentError& failure) {
    // Faulty option values, from the parser or the settings' own checks.
    err << "TernwickRange: " << failure.what() << "\nTry 'TernwickRange --help'.\n";
    err.flush();
    return 1;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
