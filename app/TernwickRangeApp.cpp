#include "app/TernwickRangeApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "analysis/TCentroidTools.h"
#include "app/TConsole.h"
#include "app/TRangeSvg.h"
#include "geometry/TPointTools.h"
#include "model/TModelResults.h"
#include "model/TNumberTools.h"

namespace ternwick {

namespace {

const char kVersion[] = "TernwickRange " TERNWICK_VERSION;

// A faulty command line: reported with the usage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  double proportion = 0.1;
  Axis axis = Axis::Y;
  std::string smooth = "none";
  char smoothKind = 'n';  // n(one), m(edian), a(verage), e(xponential)
  long window = 0;
  double alpha = 0;
  bool clean = false;
  long cleanRun = 0;
  std::string format = "csv";
  enum class Table { kMetrics, kPatches, kTotals, kAbout } table = Table::kMetrics;
  std::string svgFile;
  bool yUp = false;
  double cellSize = 1;  // the size of one map unit in `unit`
  bool scaled = false;  // --cell-size given
  std::string unit = "km";
  double occupiedAbove = 0;
  // Many files: --start-year given, every other argument a file.
  bool batch = false;
  std::vector<std::string> files;
  long jobs = 0;  // 0: the number of cores
  bool failFast = false;
  bool quiet = false;
  bool acrossFiles = false;
  std::string file;  // the single file of the single-file form
  long startYear = 0;
};

template <typename Number>
Number ParseWhole(const std::string& option, const std::string& text) {
  Number value{};
  const char* begin = text.data() + (!text.empty() && text[0] == '+');
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(begin, end, value);
  bool finite = true;
  if constexpr (std::is_floating_point_v<Number>) finite = std::isfinite(value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || !finite) {
    throw UsageError(option + " needs a number, not '" + text + "'");
  }
  return value;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

void ParseSmoothing(const std::string& given, Options& options) {
  const std::string text = Lower(given);
  options.smooth = text;
  if (text == "none") {
    options.smoothKind = 'n';
    return;
  }
  const size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (kind == "median" || kind == "mean") {
    options.smoothKind = kind == "median" ? 'm' : 'a';
    options.window = ParseWhole<long>("--smooth " + kind, value);
    if (options.window < 1) throw UsageError("--smooth " + kind + " needs a window of at least 1");
  } else if (kind == "exp") {
    options.smoothKind = 'e';
    options.alpha = ParseWhole<double>("--smooth exp", value);
    if (options.alpha < 0 || options.alpha > 1) {
      throw UsageError("--smooth exp needs a weight from 0 to 1");
    }
  } else {
    throw UsageError("--smooth takes none, median:N, mean:N or exp:A, not '" + given + "'");
  }
}

// The paths of a file list, one a line ("-" reads standard input); empty lines are
// passed over and a trailing carriage return dropped.
std::vector<std::string> ReadFileList(const std::string& source) {
  std::ifstream file;
  std::istream* input = &std::cin;
  if (source != "-") {
    file.open(source);
    if (!file) throw UsageError("--files-from cannot open " + source + ": " + std::strerror(errno));
    input = &file;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(*input, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

// Returns false when --help or --version has been answered.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out) {
  std::vector<std::string> positional;
  std::vector<std::string> given;  // the options used, for the checks of what applies
  bool optionsEnded = false;
  bool startYearGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool isOption =
        !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
    if (!isOption) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const bool inlineValue = equals != std::string::npos;
    given.push_back(name);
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
    if (name == "--help" || name == "-h") {
      flag();
      TConsole::WriteAndFlush(out, TernwickRangeUsage());
      return false;
    } else if (name == "--version") {
      flag();
      TConsole::WriteAndFlush(out, std::string(kVersion) + "\n");
      return false;
    } else if (name == "--proportion") {
      options.proportion = ParseWhole<double>(name, value());
      if (!(options.proportion > 0 && options.proportion <= 1)) {
        throw UsageError("--proportion must be above 0 and at most 1");
      }
    } else if (name == "--axis") {
      const std::string text = value();
      const std::string axis = Lower(text);
      if (axis != "x" && axis != "y") throw UsageError("--axis takes X or Y, not '" + text + "'");
      options.axis = axis == "x" ? Axis::X : Axis::Y;
    } else if (name == "--smooth") {
      ParseSmoothing(value(), options);
    } else if (name == "--clean") {
      options.clean = true;
      options.cleanRun = ParseWhole<long>(name, value());
      if (options.cleanRun < 0) throw UsageError("--clean needs a run length of 0 or more");
    } else if (name == "--format") {
      const std::string format = value();
      options.format = Lower(format);
      if (options.format != "csv" && options.format != "tsv" && options.format != "json") {
        throw UsageError("--format takes csv, tsv or json, not '" + format + "'");
      }
    } else if (name == "--patches" || name == "--totals" || name == "--about") {
      flag();
      if (options.table != Options::Table::kMetrics) {
        throw UsageError("--patches, --totals and --about exclude one another");
      }
      options.table = name == "--patches"  ? Options::Table::kPatches
                      : name == "--totals" ? Options::Table::kTotals
                                           : Options::Table::kAbout;
    } else if (name == "--svg") {
      options.svgFile = value();
      if (options.svgFile.empty()) throw UsageError("--svg needs a file name");
    } else if (name == "--y-up") {
      flag();
      options.yUp = true;
    } else if (name == "--cell-size") {
      options.cellSize = ParseWhole<double>(name, value());
      options.scaled = true;
      if (!(options.cellSize > 0)) throw UsageError("--cell-size must be above 0");
    } else if (name == "--unit") {
      const std::string unit = value();
      options.unit = Lower(unit);
      if (options.unit != "m" && options.unit != "km") {
        throw UsageError("--unit takes m or km, not '" + unit + "'");
      }
    } else if (name == "--occupied-above") {
      options.occupiedAbove = ParseWhole<double>(name, value());
    } else if (name == "--start-year") {
      options.startYear = ParseWhole<long>(name, value());
      options.batch = true;
      startYearGiven = true;
    } else if (name == "--files-from") {
      const std::vector<std::string> listed = ReadFileList(value());
      options.files.insert(options.files.end(), listed.begin(), listed.end());
    } else if (name == "--jobs") {
      options.jobs = ParseWhole<long>(name, value());
      if (options.jobs < 1) throw UsageError("--jobs needs 1 or more");
    } else if (name == "--fail-fast") {
      flag();
      options.failFast = true;
    } else if (name == "--quiet") {
      flag();
      options.quiet = true;
    } else if (name == "--across-files") {
      flag();
      options.acrossFiles = true;
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }
  const bool fromList = !options.files.empty();
  if (startYearGiven || fromList) {
    if (!startYearGiven) throw UsageError("--files-from needs --start-year");
    options.batch = true;
    options.files.insert(options.files.begin(), positional.begin(), positional.end());
    if (options.files.empty()) throw UsageError("--start-year needs one or more model files");
  } else {
    if (positional.size() != 2) {
      throw UsageError("expected a model file and a start year, got " +
                       std::to_string(positional.size()) + " argument" +
                       (positional.size() == 1 ? "" : "s"));
    }
    options.file = positional[0];
    options.files = {positional[0]};
    options.startYear = ParseWhole<long>("the start year", positional[1]);
  }

  // Options that shape the metrics mean nothing for the other tables.
  const bool metrics = options.table == Options::Table::kMetrics;
  for (const std::string& name : given) {
    const bool shapesMetrics = name == "--smooth" || name == "--axis" || name == "--proportion" ||
                               name == "--occupied-above";
    if (shapesMetrics && !metrics) {
      throw UsageError(name + " does not apply to " +
                       (options.table == Options::Table::kPatches  ? "--patches"
                        : options.table == Options::Table::kTotals ? "--totals"
                                                                   : "--about"));
    }
    if (name == "--unit" && !options.scaled) throw UsageError("--unit needs --cell-size");
    if ((name == "--y-up") && options.svgFile.empty() && !metrics) {
      throw UsageError("--y-up applies to the metrics and the picture only");
    }
  }
  if (options.acrossFiles && !(metrics || options.table == Options::Table::kTotals)) {
    throw UsageError("--across-files summarises the metrics or the --totals table");
  }
  if (options.acrossFiles && !options.batch) {
    throw UsageError("--across-files needs many files (--start-year Y file...)");
  }
  if (!options.svgFile.empty() && options.files.size() != 1) {
    throw UsageError("--svg draws the picture of one model file");
  }
  if (options.jobs == 0) {
    options.jobs = std::max<long>(1, static_cast<long>(std::thread::hardware_concurrency()));
  }
  return true;
}

using Series = std::unique_ptr<TCentroids>;

Series Smooth(Series series, const Options& options) {
  switch (options.smoothKind) {
    case 'm':
      return Series(TCentroidTools::MedianSmoothing(series.get(), options.window));
    case 'a':
      return Series(TCentroidTools::MovingAverage(series.get(), options.window));
    case 'e':
      return Series(TCentroidTools::ExponentialSmoothing(series.get(), options.alpha));
    default:
      return series;
  }
}

// The centroid series of the metrics table. The table's other columns are worked out a
// year at a time as rows are written, so that a long model needs no more than these.
struct Metrics {
  Series mean, weighted, low, high, shift;
};

Metrics Measure(const TPatches* patches, const Options& options) {
  Metrics m;
  m.mean = Smooth(Series(TCentroidTools::MeansAbove(patches, options.occupiedAbove)), options);
  m.weighted = Smooth(Series(TCentroidTools::WeightedMeans(patches)), options);
  m.low = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(patches, options.proportion,
                                                                      options.axis, true)),
                 options);
  m.high = Smooth(Series(TCentroidTools::GetSubpopulationWeightedMeans(patches, options.proportion,
                                                                       options.axis, false)),
                  options);
  m.shift = Series(TCentroidTools::GetYearlyRangeCoordShifts(m.weighted.get()));
  return m;
}

// How far a centroid moved: from its last earlier position (years without a position
// are passed over), the distance, the speed per year and the bearing, clockwise from the
// top of the map as drawn. Also the straight distance from its first position and the
// whole path's mean speed.
class Movement {
 public:
  explicit Movement(bool yUp) : yUp_(yUp) {}

  struct Step {
    double distance, speed, bearing, displacement;
  };

  Step Next(long year, const TPoint* point) {
    const double none = std::nan("");
    if (point == nullptr || !std::isfinite(point->X()) || !std::isfinite(point->Y())) {
      return {none, none, none, none};
    }
    Step step{none, none, none, none};
    if (!started_) {
      started_ = true;
      first_ = *point;
      firstYear_ = year;
      step.displacement = 0;
    } else {
      const double dx = point->X() - last_.X();
      const double dy = point->Y() - last_.Y();
      step.distance = std::hypot(dx, dy);
      step.speed = step.distance / static_cast<double>(year - lastYear_);
      // Up the map is -y unless the map is drawn with y up.
      const double north = yUp_ ? dy : -dy;
      if (step.distance > 0) {
        double degrees = std::atan2(dx, north) * 180.0 / 3.14159265358979323846;
        if (degrees < 0) degrees += 360;
        step.bearing = degrees >= 360 ? 0 : degrees;
      }
      step.displacement = std::hypot(point->X() - first_.X(), point->Y() - first_.Y());
      path_ += step.distance;
    }
    last_ = *point;
    lastYear_ = year;
    return step;
  }

  // The mean speed per year over the whole series; NaN without two positions.
  double MeanSpeed() const {
    return started_ && lastYear_ > firstYear_ ? path_ / static_cast<double>(lastYear_ - firstYear_)
                                              : std::nan("");
  }

 private:
  bool yUp_;
  bool started_ = false;
  TPoint first_{0, 0};
  TPoint last_{0, 0};
  long firstYear_ = 0;
  long lastYear_ = 0;
  double path_ = 0;
};

// One cell of a table: a whole number, a number, a text or nothing.
struct Cell {
  enum Kind { kWhole, kNumber, kText, kMissing } kind;
  long whole = 0;
  double number = 0;
  std::string text;
};

Cell Whole(long v) { return {Cell::kWhole, v, 0, {}}; }
Cell Number(double v) { return {Cell::kNumber, 0, v, {}}; }
Cell Missing() { return {Cell::kMissing, 0, 0, {}}; }

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : TConsole::ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      const char* hex = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

Cell Text(const std::string& text) { return {Cell::kText, 0, 0, text}; }

Cell TextOrMissing(const std::string& text) { return text.empty() ? Missing() : Text(text); }

// The cells of a number that may be missing: NaN is NA.
Cell Maybe(double value) { return std::isnan(value) ? Missing() : Number(value); }

// Formats the rows of one table as CSV, TSV or JSON. The header and the end are written
// once for a whole run; the rows of each file are formatted on their own, on any
// thread. JSON rows each start with ",", which the writer drops before the first row.
class TableFormat {
 public:
  TableFormat(const Options& options, std::vector<std::string> columns, std::string table)
      : options_(options), columns_(std::move(columns)), table_(std::move(table)) {
    if (options.batch && table_ != "about") columns_.insert(columns_.begin(), "file");
  }

  bool Json() const { return options_.format == "json"; }
  // --about is one record a file: one object in JSON, several in a JSON list.
  bool Records() const { return table_ == "about"; }

  std::string Header(const std::string& extraSettings) const {
    if (Json()) {
      if (Records()) return options_.batch ? "[" : "";
      std::string text = "{\n";
      if (!options_.batch) text += "  \"file\": " + JsonString(options_.file) + ",\n";
      text += "  \"start_year\": " + std::to_string(options_.startYear) +
              ",\n  \"table\": " + JsonString(table_) + ",\n  \"settings\": {\"proportion\": ";
      TConsole::AppendNumber(text, options_.proportion);
      text += std::string(", \"axis\": \"") + (options_.axis == Axis::X ? "X" : "Y") +
              "\", \"smooth\": " + JsonString(options_.smooth) +
              ", \"clean\": " + (options_.clean ? std::to_string(options_.cleanRun) : "null") +
              ", \"occupied_above\": ";
      TConsole::AppendNumber(text, options_.occupiedAbove);
      text += ", \"unit\": " + JsonString(options_.scaled ? options_.unit : "map units") +
              ", \"cell_size\": ";
      if (options_.scaled) {
        TConsole::AppendNumber(text, options_.cellSize);
      } else {
        text += "null";
      }
      text += std::string(", \"y_up\": ") + (options_.yUp ? "true" : "false") + extraSettings +
              "},\n  \"rows\": [";
      return text;
    }
    std::string text;
    const char separator = options_.format == "tsv" ? '\t' : ',';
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
  void Row(std::string& text, const std::string& file, const std::vector<Cell>& cells) const {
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
    const char separator = options_.format == "tsv" ? '\t' : ',';
    if (withFile) {
      AppendDelimited(text, Text(file), separator);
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
  static void AppendJson(std::string& text, const Cell& cell) {
    switch (cell.kind) {
      case Cell::kWhole:
        text += std::to_string(cell.whole);
        break;
      case Cell::kNumber:
        if (std::isfinite(cell.number)) {
          TConsole::AppendNumber(text, cell.number);
        } else {
          text += "null";
        }
        break;
      case Cell::kText:
        text += JsonString(cell.text);
        break;
      case Cell::kMissing:
        text += "null";
        break;
    }
  }

  static void AppendDelimited(std::string& text, const Cell& cell, char separator) {
    switch (cell.kind) {
      case Cell::kWhole:
        text += std::to_string(cell.whole);
        break;
      case Cell::kNumber:
        if (std::isnan(cell.number)) {
          text += "NA";
        } else {
          TConsole::AppendNumber(text, cell.number);
        }
        break;
      case Cell::kMissing:
        text += "NA";
        break;
      case Cell::kText: {
        const std::string utf8 = TConsole::ToUtf8(cell.text);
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

  const Options& options_;
  std::vector<std::string> columns_;
  std::string table_;
};

const std::vector<std::string> kMetricColumns = {"year",
                                                 "total",
                                                 "occupied",
                                                 "mean_x",
                                                 "mean_y",
                                                 "weighted_x",
                                                 "weighted_y",
                                                 "low_x",
                                                 "low_y",
                                                 "high_x",
                                                 "high_y",
                                                 "mcp_area",
                                                 "shift_x",
                                                 "shift_y",
                                                 "weighted_distance",
                                                 "weighted_speed",
                                                 "weighted_bearing",
                                                 "weighted_displacement",
                                                 "low_distance",
                                                 "low_speed",
                                                 "low_bearing",
                                                 "high_distance",
                                                 "high_speed",
                                                 "high_bearing"};

const std::vector<std::string> kPatchColumns = {"year",       "patch", "index", "x",  "y",
                                                "population", "sd",    "min",   "max"};

const std::vector<std::string> kTotalColumns = {"year",        "mean",         "sd",
                                                "min",         "max",          "occupied_mean",
                                                "occupied_sd", "occupied_min", "occupied_max"};

const std::vector<std::string> kAboutColumns = {
    "file",    "version", "title", "simulated_at", "replications", "time_steps",
    "patches", "ema",     "sdma",  "mean_max",     "mean_terminal"};

TableFormat MakeFormat(const Options& options) {
  switch (options.table) {
    case Options::Table::kPatches:
      return TableFormat(options, kPatchColumns, "patches");
    case Options::Table::kTotals:
      return TableFormat(options, kTotalColumns, "totals");
    case Options::Table::kAbout:
      return TableFormat(options, kAboutColumns, "about");
    default:
      return TableFormat(options, kMetricColumns, "metrics");
  }
}

// What reading one file gives: its rows, its notes and its failure.
struct FileOutcome {
  std::string rows;
  bool anyRow = false;
  // Set when the rows can go out while the file is read (one file at a time): called
  // with the rows so far, which it writes and clears.
  std::function<void(FileOutcome&)> drain;
  std::string notes;
  std::string error;
  std::string settings;  // more JSON settings: the mean speeds of a single file
  // For --across-files: per row, its year and its numbers (NaN for NA).
  std::vector<std::pair<long, std::vector<double>>> numbers;
};

// Hands the rows so far to the outcome's drain once they fill a megabyte.
void Drain(FileOutcome& outcome) {
  if (outcome.drain && outcome.rows.size() >= (size_t{1} << 20)) outcome.drain(outcome);
}

// Keeps a row's numbers for --across-files.
void KeepNumbers(FileOutcome& outcome, long year, const std::vector<Cell>& cells) {
  std::vector<double> numbers;
  numbers.reserve(cells.size() - 1);
  for (size_t i = 1; i < cells.size(); ++i) {
    const Cell& cell = cells[i];
    numbers.push_back(cell.kind == Cell::kWhole    ? static_cast<double>(cell.whole)
                      : cell.kind == Cell::kNumber ? cell.number
                                                   : std::nan(""));
  }
  outcome.numbers.emplace_back(year, std::move(numbers));
}

// A row of a yearly table: kept for --across-files, or formatted.
void AddYearRow(FileOutcome& outcome, const Options& options, const TableFormat& format,
                const std::string& file, long year, const std::vector<Cell>& cells) {
  if (options.acrossFiles) {
    KeepNumbers(outcome, year, cells);
  } else {
    format.Row(outcome.rows, file, cells);
    Drain(outcome);
  }
  outcome.anyRow = true;
}

void AppendPoint(std::vector<Cell>& cells, const TCentroids* series, long year) {
  const TPoint* point = series->FindCoords(year);
  cells.push_back(point ? Maybe(point->X()) : Missing());
  cells.push_back(point ? Maybe(point->Y()) : Missing());
}

void AppendStep(std::vector<Cell>& cells, const Movement::Step& step, bool displacement) {
  cells.push_back(Maybe(step.distance));
  cells.push_back(Maybe(step.speed));
  cells.push_back(Maybe(step.bearing));
  if (displacement) cells.push_back(Maybe(step.displacement));
}

void MetricRows(const TPatches* patches, const Metrics& m, const Options& options,
                const TableFormat& format, const std::string& file, FileOutcome& outcome) {
  const std::vector<long> years = TCentroidTools::MakeYearList(patches);
  const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches, options.occupiedAbove);
  // The mean speeds go into the JSON settings, which come before the rows.
  const TCentroids* const centroids[3] = {m.weighted.get(), m.low.get(), m.high.get()};
  const char* names[3] = {"weighted", "low", "high"};
  std::string speeds = ", \"mean_speed\": {";
  for (int i = 0; i < 3; ++i) {
    Movement path(options.yUp);
    for (const long year : centroids[i]->GetYearList())
      path.Next(year, centroids[i]->FindCoords(year));
    speeds += std::string(i > 0 ? ", \"" : "\"") + names[i] + "\": ";
    if (std::isfinite(path.MeanSpeed())) {
      TConsole::AppendNumber(speeds, path.MeanSpeed());
    } else {
      speeds += "null";
    }
  }
  outcome.settings = speeds + "}";
  Movement weighted(options.yUp);
  Movement low(options.yUp);
  Movement high(options.yUp);
  std::vector<Cell> cells;
  for (size_t k = 0; k < years.size(); ++k) {
    const long year = years[k];
    long occupied = 0;
    patches->ForEachPatch(
        [&](const TPatch* patch) { occupied += patch->IsOccupied(year, options.occupiedAbove); });
    cells.clear();
    cells.push_back(Whole(year));
    cells.push_back(Number(TCentroidTools::SumPopulations(patches, year)));
    cells.push_back(Whole(occupied));
    AppendPoint(cells, m.mean.get(), year);
    AppendPoint(cells, m.weighted.get(), year);
    AppendPoint(cells, m.low.get(), year);
    AppendPoint(cells, m.high.get(), year);
    cells.push_back(Number(areas[k]));
    AppendPoint(cells, m.shift.get(), year);
    AppendStep(cells, weighted.Next(year, m.weighted->FindCoords(year)), true);
    AppendStep(cells, low.Next(year, m.low->FindCoords(year)), false);
    AppendStep(cells, high.Next(year, m.high->FindCoords(year)), false);
    AddYearRow(outcome, options, format, file, year, cells);
  }
}

void PatchRows(const TPatches* patches, const TableFormat& format, const std::string& file,
               FileOutcome& outcome) {
  const std::vector<const TPatch*> list = patches->GetPatchList();
  std::vector<Cell> cells(9);
  for (const long year : TCentroidTools::MakeYearList(patches)) {
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      if (population == nullptr) continue;
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells[0] = Whole(year);
      cells[1] = Text(patch->GetName());
      cells[2] = patch->GetIndex() > 0 ? Whole(patch->GetIndex()) : Missing();
      cells[3] = Number(patch->GetX());
      cells[4] = Number(patch->GetY());
      cells[5] = Number(*population);
      cells[6] = Number(statistics.sd);
      cells[7] = Number(statistics.min);
      cells[8] = Number(statistics.max);
      format.Row(outcome.rows, file, cells);
      Drain(outcome);
      outcome.anyRow = true;
    }
  }
}

// One row a time step of the file's own totals ("Pop. ALL") and occupancy.
void TotalRows(const TModelResults& results, const Options& options, const TableFormat& format,
               const std::string& file, FileOutcome& outcome) {
  auto at = [](const std::vector<double>& values, size_t k) {
    return k < values.size() ? Number(values[k]) : Missing();
  };
  std::vector<Cell> cells;
  for (size_t k = 0; k < results.total.Size(); ++k) {
    const long year = options.startYear + static_cast<long>(k);
    cells.clear();
    cells.push_back(Whole(year));
    for (const auto* series : {&results.total, &results.occupancy}) {
      cells.push_back(at(series->mean, k));
      cells.push_back(at(series->sd, k));
      cells.push_back(at(series->min, k));
      cells.push_back(at(series->max, k));
    }
    AddYearRow(outcome, options, format, file, year, cells);
  }
}

// One record about the run: its texts, size and the expected minimum abundance.
void AboutRow(const TPatches* patches, const TModelResults& results, const TableFormat& format,
              const std::string& file, FileOutcome& outcome) {
  const std::vector<Cell> cells = {
      Text(file),
      TextOrMissing(results.version),
      TextOrMissing(results.title),
      TextOrMissing(results.simulatedAt),
      TNumberTools::StartsWithNumber(results.replications)
          ? Whole(TNumberTools::ParseLong(results.replications))
          : Missing(),
      results.timeSteps > 0 ? Whole(results.timeSteps) : Missing(),
      Whole(patches->GetNumPatches()),
      Number(results.ExpectedMinimumAbundance()),
      Number(results.SdOfMinimumAbundance()),
      Number(results.MeanMaximumAbundance()),
      Number(results.MeanTerminalAbundance()),
  };
  format.Row(outcome.rows, file, cells);
  outcome.anyRow = true;
  Drain(outcome);
}

// Writes `text` to the file `path` through a temporary file in the same folder, renamed
// into place: a failed run never leaves half a file.
void WriteWhole(const std::string& path, const std::string& text) {
  std::string pattern = path + ".tmp-XXXXXX";
  errno = 0;
  const int descriptor = mkstemp(&pattern[0]);
  auto fail = [&](int reason) {
    throw std::runtime_error("Cannot write picture " + path +
                             (reason != 0 ? std::string(": ") + std::strerror(reason) : ""));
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
  // mkstemp makes the file private; a picture is for reading like any other file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  if (::close(descriptor) != 0 || std::rename(pattern.c_str(), path.c_str()) != 0) {
    const int reason = errno;
    std::remove(pattern.c_str());
    fail(reason);
  }
}

std::vector<TPoint> Hull(const TPatches* patches, long year, double threshold) {
  return TPointTools::FindConvexHull(TCentroidTools::GetOccupiedPoints(patches, year, threshold));
}

void WritePicture(const TPatches* patches, const Metrics& m, const Options& options) {
  TRangeSvg::Picture picture;
  const size_t slash = options.file.find_last_of('/');
  picture.title = "Range dynamics of " +
                  (slash == std::string::npos ? options.file : options.file.substr(slash + 1));
  picture.yUp = options.yUp;
  picture.unit = options.scaled ? options.unit : "map units";
  for (const TPatch* patch : patches->GetPatchList()) {
    picture.patches.emplace_back(patch->GetX(), patch->GetY());
  }
  picture.years = TCentroidTools::MakeYearList(patches);
  picture.area = TCentroidTools::GetMCPAreas(patches, options.occupiedAbove);
  for (const long year : picture.years) {
    picture.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  if (!picture.years.empty()) {
    picture.firstYear = picture.years.front();
    picture.lastYear = picture.years.back();
    for (const TPatch* patch : patches->GetPatchList()) {
      if (patch->IsOccupied(picture.lastYear, options.occupiedAbove)) {
        picture.occupied.push_back(*patch->GetPoint());
        picture.occupiedPopulation.push_back(patch->GetYear(picture.lastYear));
      }
    }
    picture.hullFirst = Hull(patches, picture.firstYear, options.occupiedAbove);
    picture.hullLast = Hull(patches, picture.lastYear, options.occupiedAbove);
  }
  const std::string axis = options.axis == Axis::X ? "x" : "y";
  const struct {
    const char* id;
    std::string label;
    const char* colour;
    const TCentroids* series;
  } paths[] = {
      {"path-weighted", "weighted centroid", "#d62728", m.weighted.get()},
      {"path-low", "low edge (smallest " + axis + ")", "#1f77b4", m.low.get()},
      {"path-high", "high edge (largest " + axis + ")", "#9467bd", m.high.get()},
  };
  for (const auto& path : paths) {
    TRangeSvg::Path drawn{path.id, path.label, path.colour, {}, {}};
    for (const long year : path.series->GetYearList()) {
      const TPoint* point = path.series->FindCoords(year);
      drawn.years.push_back(year);
      drawn.points.emplace_back(point->X(), point->Y());
    }
    picture.paths.push_back(std::move(drawn));
  }

  WriteWhole(options.svgFile, TRangeSvg::Draw(picture));
}
// Reads one model file and formats its table. Failures become the outcome's error, so
// that the other files of a run go on.
FileOutcome ProcessFile(const std::string& file, const Options& options, const TableFormat& format,
                        std::function<void(FileOutcome&)> drain = nullptr) {
  FileOutcome outcome;
  outcome.drain = std::move(drain);
  std::ostringstream notes;
  try {
    const bool statistics = options.table != Options::Table::kMetrics;
    TModelResults results;
    std::unique_ptr<TPatches> patches =
        TConsole::LoadModel(file, options.startYear, notes, statistics ? &results : nullptr);
    if (options.scaled) {
      for (TPatch* patch : patches->GetPatchList()) {
        patch->MoveTo(patch->GetX() * options.cellSize, patch->GetY() * options.cellSize);
      }
    }
    if (options.clean) {
      const long before = patches->GetNumPatches();
      patches.reset(TCentroidTools::CleanPatches(patches.get(), options.cleanRun));
      if (before > 0 && patches->GetNumPatches() == 0) {
        notes << "Note: --clean " << options.cleanRun << " leaves no patch of " << file
              << ", so its table is empty\n";
      }
    }
    switch (options.table) {
      case Options::Table::kPatches:
        PatchRows(patches.get(), format, file, outcome);
        break;
      case Options::Table::kTotals:
        TotalRows(results, options, format, file, outcome);
        break;
      case Options::Table::kAbout:
        AboutRow(patches.get(), results, format, file, outcome);
        break;
      default:
        break;
    }
    if (options.table == Options::Table::kMetrics || !options.svgFile.empty()) {
      const Metrics metrics = Measure(patches.get(), options);
      const long years = static_cast<long>(TCentroidTools::MakeYearList(patches.get()).size());
      if ((options.smoothKind == 'm' || options.smoothKind == 'a') && years > 0 &&
          options.window > years) {
        notes << "Note: the smoothing window " << options.window << " is longer than the " << years
              << " years of " << file << ", so every centroid is NA\n";
      }
      if (!options.svgFile.empty()) WritePicture(patches.get(), metrics, options);
      if (options.table == Options::Table::kMetrics) {
        MetricRows(patches.get(), metrics, options, format, file, outcome);
      }
    }
  } catch (const std::bad_alloc&) {
    outcome.error = "Out of memory while reading " + file;
  } catch (const std::exception& failure) {
    outcome.error = failure.what();
  }
  if (!outcome.error.empty()) {
    outcome.rows.clear();
    outcome.numbers.clear();
    outcome.anyRow = false;
  }
  outcome.notes = notes.str();
  return outcome;
}

// The value at probability `p` of `sorted` (ascending, not empty) by R's type 7: the
// points (k / (n - 1), x[k]) joined by straight lines.
double Quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const size_t low = static_cast<size_t>(std::floor(h));
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (h - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

// The rows of --across-files: for every year and column, the files' values summarised.
std::string AcrossFiles(const std::map<long, std::vector<std::vector<double>>>& values,
                        const std::vector<std::string>& columns, const Options& options,
                        bool& anyRow) {
  Options plain = options;
  plain.batch = false;
  plain.file = std::to_string(options.files.size()) + " files";
  TableFormat format(plain,
                     {"year", "metric", "n", "mean", "sd", "min", "q025", "median", "q975", "max"},
                     "across-files");
  std::string text = format.Header("");
  std::string rows;
  std::vector<Cell> cells;
  for (const auto& year : values) {
    for (size_t c = 0; c < year.second.size(); ++c) {
      std::vector<double> sorted = year.second[c];
      std::sort(sorted.begin(), sorted.end());
      const double n = static_cast<double>(sorted.size());
      double mean = std::nan("");
      double sd = std::nan("");
      if (!sorted.empty()) {
        double sum = 0;
        for (const double v : sorted) sum += v;
        mean = sum / n;
      }
      if (sorted.size() > 1) {
        double squares = 0;
        for (const double v : sorted) squares += (v - mean) * (v - mean);
        sd = std::sqrt(squares / (n - 1));
      }
      auto q = [&](double p) { return sorted.empty() ? Missing() : Number(Quantile(sorted, p)); };
      cells = {Whole(year.first),
               Text(columns[c + 1]),
               Whole(static_cast<long>(sorted.size())),
               Maybe(mean),
               Maybe(sd),
               sorted.empty() ? Missing() : Number(sorted.front()),
               q(0.025),
               q(0.5),
               q(0.975),
               sorted.empty() ? Missing() : Number(sorted.back())};
      format.Row(rows, "", cells);
      anyRow = true;
    }
  }
  if (format.Json() && !rows.empty()) rows.erase(0, 1);
  return text + rows + format.Footer(anyRow);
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

// Reads every file on `jobs` threads and writes the table in the files' order, each
// file's rows as soon as every earlier file is done; at most two files a thread are
// read ahead, so memory is bounded by the threads, not by the number of files.
int RunFiles(const Options& options, std::ostream& out, std::ostream& err) {
  const TableFormat format = MakeFormat(options);
  const size_t count = options.files.size();
  const size_t threads = std::min(count, static_cast<size_t>(options.jobs));
  const size_t window = 2 * threads;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<FileOutcome>> slots(count);
  size_t next = 0;
  size_t written = 0;
  bool stop = false;

  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || next >= count || next < written + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      FileOutcome outcome = ProcessFile(options.files[i], options, format);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[i] = std::move(outcome);
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  };

  Progress progress(err, options);
  bool failed = false;
  bool headerWritten = false;
  bool anyRow = false;
  std::string settings;
  std::map<long, std::vector<std::vector<double>>> across;
  // Writes a file's rows so far, after the header when none has been written yet.
  auto emit = [&](FileOutcome& outcome) {
    std::string text;
    if (!headerWritten) {
      text = format.Header(options.batch ? "" : outcome.settings);
      headerWritten = true;
    }
    if (format.Json() && !anyRow && !outcome.rows.empty() && outcome.rows[0] == ',') {
      outcome.rows.erase(0, 1);
    }
    anyRow = anyRow || !outcome.rows.empty();
    text += outcome.rows;
    outcome.rows.clear();
    TConsole::WriteAndFlush(out, text);
  };
  try {
    if (threads > 1) {
      for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    }
    for (size_t i = 0; i < count; ++i) {
      FileOutcome outcome;
      if (threads > 1) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return slots[i].has_value(); });
        outcome = std::move(*slots[i]);
        slots[i].reset();
        written = i + 1;
      } else {
        // One file at a time: its rows go out while it is read.
        outcome =
            ProcessFile(options.files[i], options, format,
                        options.acrossFiles ? nullptr : std::function<void(FileOutcome&)>(emit));
      }
      changed.notify_all();
      progress.Done(i + 1);
      if (!outcome.notes.empty() || !outcome.error.empty()) {
        progress.Clear();
        err << outcome.notes;
        if (!outcome.error.empty()) err << outcome.error << "\n";
        err.flush();
      }
      if (!outcome.error.empty()) {
        failed = true;
        if (options.failFast) break;
        continue;
      }
      if (options.acrossFiles) {
        for (auto& row : outcome.numbers) {
          auto& columns = across[row.first];
          columns.resize(row.second.size());
          for (size_t c = 0; c < row.second.size(); ++c) {
            if (!std::isnan(row.second[c])) columns[c].push_back(row.second[c]);
          }
        }
        continue;
      }
      emit(outcome);
    }
    finish();
    progress.Clear();
    if (options.acrossFiles) {
      bool anySummary = false;
      if (!across.empty() || !failed) {
        std::vector<std::string> columns = format.Columns();
        if (!columns.empty() && columns.front() == "file") columns.erase(columns.begin());
        TConsole::WriteAndFlush(out, AcrossFiles(across, columns, options, anySummary));
      }
    } else if (headerWritten) {
      TConsole::WriteAndFlush(out, format.Footer(anyRow));
    }
  } catch (...) {
    finish();
    throw;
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
         "  --format F      csv, tsv or json (default csv)\n"
         "  --patches       write one row per patch and year (year, patch, index, x, y,\n"
         "                  population, sd, min, max) instead of the yearly metrics\n"
         "  --totals        write one row per year of the file's own total (\"Pop. ALL\")\n"
         "                  and occupancy: mean, sd, min and max across replications\n"
         "  --about         write one record about the run: version, title, date,\n"
         "                  replications, time steps, patches, expected minimum\n"
         "                  abundance (ema) and its sd, mean maximum and terminal abundance\n"
         "  --svg FILE      also draw the range's movement as an SVG picture in FILE\n"
         "  --y-up          y grows upward on the map (default: downward, as the rows of\n"
         "                  the habitat map run); bearings and pictures follow it\n"
         "\n"
         "Many files (a leading file column, rows in the order of the files):\n"
         "  --start-year Y  the start year of every file; all other arguments are files\n"
         "  --files-from F  more files, one path a line (- for standard input)\n"
         "  --jobs N        files read at once (default: the number of cores)\n"
         "  --fail-fast     stop at the first file that fails (default: go on, status 1)\n"
         "  --across-files  one row per year and metric, summarised across the files:\n"
         "                  n, mean, sd, min, q025, median, q975, max (R's type 7)\n"
         "  --quiet         no progress line on a terminal\n"
         "\n"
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
    return RunFiles(options, out, err);
  } catch (const UsageError& failure) {
    err << "TernwickRange: " << failure.what() << "\n" << TernwickRangeUsage();
    err.flush();
    return 1;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
