#include "app/TernwickRangeApp.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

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
  std::string file;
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

void ParseSmoothing(const std::string& text, Options& options) {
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
    throw UsageError("--smooth takes none, median:N, mean:N or exp:A, not '" + text + "'");
  }
}

// Returns false when --help or --version has been answered.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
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
    auto value = [&]() -> std::string {
      if (inlineValue) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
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
      const std::string axis = value();
      if (axis != "X" && axis != "Y" && axis != "x" && axis != "y") {
        throw UsageError("--axis takes X or Y, not '" + axis + "'");
      }
      options.axis = (axis == "X" || axis == "x") ? Axis::X : Axis::Y;
    } else if (name == "--smooth") {
      ParseSmoothing(value(), options);
    } else if (name == "--clean") {
      options.clean = true;
      options.cleanRun = ParseWhole<long>(name, value());
      if (options.cleanRun < 0) throw UsageError("--clean needs a run length of 0 or more");
    } else if (name == "--format") {
      options.format = value();
      if (options.format != "csv" && options.format != "tsv" && options.format != "json") {
        throw UsageError("--format takes csv, tsv or json, not '" + options.format + "'");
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
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }
  if (positional.size() != 2) {
    throw UsageError("expected a model file and a start year, got " +
                     std::to_string(positional.size()) + " argument" +
                     (positional.size() == 1 ? "" : "s"));
  }
  options.file = positional[0];
  options.startYear = ParseWhole<long>("the start year", positional[1]);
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

// The columns of one year that are no centroids.
struct YearValues {
  double total = 0;
  long occupied = 0;  // the patches GetNonzeroPoints takes: population above 0
  double area = 0;
};

YearValues MeasureYear(TPatches* patches, long year, double area) {
  YearValues values;
  values.total = TCentroidTools::SumPopulations(patches, year);
  patches->ForEachPatch([&](const TPatch* patch) { values.occupied += patch->IsOccupied(year); });
  values.area = area;
  return values;
}

Metrics Measure(TPatches* patches, const Options& options) {
  Metrics m;
  m.mean = Smooth(Series(TCentroidTools::Means(patches)), options);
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

// Writes rows as CSV, TSV or JSON, streaming them out in large pieces.
class TableWriter {
 public:
  TableWriter(std::ostream& out, const Options& options, std::vector<std::string> columns,
              const std::string& table)
      : out_(out), options_(options), columns_(std::move(columns)) {
    if (options.format == "json") {
      buffer_ = "{\n  \"file\": " + JsonString(options.file) +
                ",\n  \"start_year\": " + std::to_string(options.startYear) +
                ",\n  \"table\": " + JsonString(table) + ",\n  \"settings\": {\"proportion\": ";
      TConsole::AppendNumber(buffer_, options.proportion);
      buffer_ += std::string(", \"axis\": \"") + (options.axis == Axis::X ? "X" : "Y") +
                 "\", \"smooth\": " + JsonString(options.smooth) +
                 ", \"clean\": " + (options.clean ? std::to_string(options.cleanRun) : "null") +
                 "},\n  \"rows\": [";
    } else {
      const char separator = options.format == "tsv" ? '\t' : ',';
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) buffer_ += separator;
        buffer_ += columns_[i];
      }
      buffer_ += '\n';
    }
  }

  void Row(const std::vector<Cell>& cells) {
    if (options_.format == "json") {
      buffer_ += rows_ == 0 ? "\n    {" : ",\n    {";
      for (size_t i = 0; i < cells.size(); ++i) {
        buffer_ += (i > 0 ? ", \"" : "\"") + columns_[i] + "\": ";
        AppendJson(cells[i]);
      }
      buffer_ += '}';
    } else {
      const char separator = options_.format == "tsv" ? '\t' : ',';
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) buffer_ += separator;
        AppendDelimited(cells[i], separator);
      }
      buffer_ += '\n';
    }
    ++rows_;
    if (buffer_.size() > (1 << 16)) Flush();
  }

  // The whole table as one record: one row in CSV and TSV, one object in JSON.
  void Record(const std::vector<Cell>& cells) {
    if (options_.format != "json") {
      Row(cells);
      Finish();
      return;
    }
    buffer_ = "{";
    for (size_t i = 0; i < cells.size(); ++i) {
      buffer_ += (i > 0 ? ", \"" : "\"") + columns_[i] + "\": ";
      AppendJson(cells[i]);
    }
    buffer_ += "}\n";
    Flush();
  }

  void Finish() {
    if (options_.format == "json") buffer_ += rows_ == 0 ? "]\n}\n" : "\n  ]\n}\n";
    Flush();
  }

 private:
  void Flush() {
    TConsole::WriteAndFlush(out_, buffer_);
    buffer_.clear();
  }

  void AppendJson(const Cell& cell) {
    switch (cell.kind) {
      case Cell::kWhole:
        buffer_ += std::to_string(cell.whole);
        break;
      case Cell::kNumber:
        if (std::isfinite(cell.number)) {
          TConsole::AppendNumber(buffer_, cell.number);
        } else {
          buffer_ += "null";
        }
        break;
      case Cell::kText:
        buffer_ += JsonString(cell.text);
        break;
      case Cell::kMissing:
        buffer_ += "null";
        break;
    }
  }

  void AppendDelimited(const Cell& cell, char separator) {
    switch (cell.kind) {
      case Cell::kWhole:
        buffer_ += std::to_string(cell.whole);
        break;
      case Cell::kNumber:
        if (std::isnan(cell.number)) {
          buffer_ += "NA";
        } else {
          TConsole::AppendNumber(buffer_, cell.number);
        }
        break;
      case Cell::kMissing:
        buffer_ += "NA";
        break;
      case Cell::kText: {
        const std::string text = TConsole::ToUtf8(cell.text);
        if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) {
          buffer_ += text;
        } else {
          buffer_ += '"';
          for (const char c : text) buffer_ += c == '"' ? std::string("\"\"") : std::string(1, c);
          buffer_ += '"';
        }
        break;
      }
    }
  }

  std::ostream& out_;
  const Options& options_;
  std::vector<std::string> columns_;
  std::string buffer_;
  long rows_ = 0;
};

void AppendPoint(std::vector<Cell>& cells, const TCentroids* series, long year) {
  const TPoint* point = series->FindCoords(year);
  cells.push_back(point ? Number(point->X()) : Missing());
  cells.push_back(point ? Number(point->Y()) : Missing());
}

void WriteMetrics(TPatches* patches, const Metrics& m, const Options& options, std::ostream& out) {
  TableWriter table(out, options,
                    {"year", "total", "occupied", "mean_x", "mean_y", "weighted_x", "weighted_y",
                     "low_x", "low_y", "high_x", "high_y", "mcp_area", "shift_x", "shift_y"},
                    "metrics");
  std::vector<Cell> cells;
  const std::vector<long> years = TCentroidTools::MakeYearList(patches);
  const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches);
  for (size_t k = 0; k < years.size(); ++k) {
    const long year = years[k];
    const YearValues values = MeasureYear(patches, year, areas[k]);
    cells.clear();
    cells.push_back(Whole(year));
    cells.push_back(Number(values.total));
    cells.push_back(Whole(values.occupied));
    AppendPoint(cells, m.mean.get(), year);
    AppendPoint(cells, m.weighted.get(), year);
    AppendPoint(cells, m.low.get(), year);
    AppendPoint(cells, m.high.get(), year);
    cells.push_back(Number(values.area));
    AppendPoint(cells, m.shift.get(), year);
    table.Row(cells);
  }
  table.Finish();
}

void WritePatchTable(const TPatches* patches, const Options& options, std::ostream& out) {
  TableWriter table(out, options,
                    {"year", "patch", "index", "x", "y", "population", "sd", "min", "max"},
                    "patches");
  const std::vector<const TPatch*> list = patches->GetPatchList();
  std::vector<Cell> cells(9);
  for (const long year : TCentroidTools::MakeYearList(patches)) {
    for (const TPatch* patch : list) {
      const double* population = patch->FindYear(year);
      if (population == nullptr) continue;
      const TYearStatistics statistics = patch->GetStatistics(year);
      cells[0] = Whole(year);
      cells[1] = {Cell::kText, 0, 0, patch->GetName()};
      cells[2] = patch->GetIndex() > 0 ? Whole(patch->GetIndex()) : Missing();
      cells[3] = Number(patch->GetX());
      cells[4] = Number(patch->GetY());
      cells[5] = Number(*population);
      cells[6] = Number(statistics.sd);
      cells[7] = Number(statistics.min);
      cells[8] = Number(statistics.max);
      table.Row(cells);
    }
  }
  table.Finish();
}

// One row a time step of the file's own totals ("Pop. ALL") and occupancy.
void WriteTotals(const TModelResults& results, const Options& options, std::ostream& out) {
  TableWriter table(out, options,
                    {"year", "mean", "sd", "min", "max", "occupied_mean", "occupied_sd",
                     "occupied_min", "occupied_max"},
                    "totals");
  const TModelResults::Series& total = results.total;
  const TModelResults::Series& occupancy = results.occupancy;
  auto at = [](const std::vector<double>& values, size_t k) {
    return k < values.size() ? Number(values[k]) : Missing();
  };
  std::vector<Cell> cells;
  for (size_t k = 0; k < total.Size(); ++k) {
    cells.clear();
    cells.push_back(Whole(options.startYear + static_cast<long>(k)));
    for (const auto* series : {&total, &occupancy}) {
      cells.push_back(at(series->mean, k));
      cells.push_back(at(series->sd, k));
      cells.push_back(at(series->min, k));
      cells.push_back(at(series->max, k));
    }
    table.Row(cells);
  }
  table.Finish();
}

Cell TextOrMissing(const std::string& text) {
  return text.empty() ? Missing() : Cell{Cell::kText, 0, 0, text};
}

// One record about the run: its texts, size and the expected minimum abundance.
void WriteAbout(const TPatches* patches, const TModelResults& results, const Options& options,
                std::ostream& out) {
  const std::vector<std::string> columns = {
      "file",    "version", "title", "simulated_at", "replications", "time_steps",
      "patches", "ema",     "sdma",  "mean_max",     "mean_terminal"};
  const std::vector<Cell> cells = {
      {Cell::kText, 0, 0, options.file},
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
  TableWriter table(out, options, columns, "about");
  table.Record(cells);
}

// The table of --patches, --totals or --about.
void WriteTable(const TPatches* patches, const TModelResults& results, const Options& options,
                std::ostream& out) {
  if (options.table == Options::Table::kPatches) {
    WritePatchTable(patches, options, out);
  } else if (options.table == Options::Table::kTotals) {
    WriteTotals(results, options, out);
  } else {
    WriteAbout(patches, results, options, out);
  }
}

std::vector<TPoint> Hull(const TPatches* patches, long year) {
  return TPointTools::FindConvexHull(TCentroidTools::GetOccupiedPoints(patches, year));
}

void WritePicture(TPatches* patches, const Metrics& m, const Options& options) {
  TRangeSvg::Picture picture;
  const size_t slash = options.file.find_last_of('/');
  picture.title = "Range dynamics of " +
                  (slash == std::string::npos ? options.file : options.file.substr(slash + 1));
  picture.yUp = options.yUp;
  for (const TPatch* patch : patches->GetPatchList()) {
    picture.patches.emplace_back(patch->GetX(), patch->GetY());
  }
  picture.years = TCentroidTools::MakeYearList(patches);
  picture.area = TCentroidTools::GetMCPAreas(patches);
  for (const long year : picture.years) {
    picture.total.push_back(TCentroidTools::SumPopulations(patches, year));
  }
  if (!picture.years.empty()) {
    picture.firstYear = picture.years.front();
    picture.lastYear = picture.years.back();
    for (const TPatch* patch : patches->GetPatchList()) {
      if (patch->IsOccupied(picture.lastYear)) {
        picture.occupied.push_back(*patch->GetPoint());
        picture.occupiedPopulation.push_back(patch->GetYear(picture.lastYear));
      }
    }
    picture.hullFirst = Hull(patches, picture.firstYear);
    picture.hullLast = Hull(patches, picture.lastYear);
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

  const std::string svg = TRangeSvg::Draw(picture);
  errno = 0;
  std::ofstream file(options.svgFile, std::ios::binary | std::ios::trunc);
  if (file) file.write(svg.data(), static_cast<std::streamsize>(svg.size()));
  if (file) file.close();
  if (!file) {
    throw std::runtime_error("Cannot write picture " + options.svgFile +
                             (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
  }
}

}  // namespace

std::string TernwickRangeUsage() {
  return "Usage: TernwickRange [options] file start_year\n"
         "Yearly range metrics of a metapopulation model file as a table on standard output.\n"
         "\n"
         "Options:\n"
         "  --proportion P  share of each year's total population gathered from each end of\n"
         "                  the axis for the edge centroids (0 < P <= 1, default 0.1)\n"
         "  --axis X|Y      axis along which the edges are taken (default Y)\n"
         "  --smooth S      none, median:N, mean:N or exp:A, applied to every centroid\n"
         "                  series (default none)\n"
         "  --clean N       first drop patches that never have N adjacent recorded years\n"
         "                  of nonzero population\n"
         "  --format F      csv, tsv or json (default csv)\n"
         "  --patches       write one row per patch and year (year, patch, index, x, y,\n"
         "                  population, sd, min, max) instead of the yearly metrics\n"
         "  --totals        write one row per year of the file's own total (\"Pop. ALL\")\n"
         "                  and occupancy: mean, sd, min and max across replications\n"
         "  --about         write one record about the run: version, title, date,\n"
         "                  replications, time steps, patches, expected minimum\n"
         "                  abundance (ema) and its sd, mean maximum and terminal abundance\n"
         "  --svg FILE      also draw the range's movement as an SVG picture in FILE\n"
         "  --y-up          draw the map with y growing upward (default: downward, as the\n"
         "                  rows of the habitat map run)\n"
         "  --help          show this help\n"
         "  --version       show the version\n";
}

int RunTernwickRange(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Options options;
    if (!ParseOptions(args, options, out)) return 0;
    const bool statistics = options.table != Options::Table::kMetrics;
    TModelResults results;
    std::unique_ptr<TPatches> patches =
        TConsole::LoadModel(options.file, options.startYear, err, statistics ? &results : nullptr);
    if (options.clean) patches.reset(TCentroidTools::CleanPatches(patches.get(), options.cleanRun));
    if (statistics && options.svgFile.empty()) {
      WriteTable(patches.get(), results, options, out);
      return 0;
    }
    const Metrics metrics = Measure(patches.get(), options);
    if (!options.svgFile.empty()) WritePicture(patches.get(), metrics, options);
    if (statistics) {
      WriteTable(patches.get(), results, options, out);
    } else {
      WriteMetrics(patches.get(), metrics, options, out);
    }
    return 0;
  } catch (const UsageError& failure) {
    err << "TernwickRange: " << failure.what() << "\n" << TernwickRangeUsage();
    err.flush();
    return 1;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
