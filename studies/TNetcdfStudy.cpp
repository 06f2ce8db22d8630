#include "studies/TNetcdfStudy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/TError.h"
#include "model/TInOrder.h"
#include "model/TMutex.h"
#include "model/TWorkers.h"
#include "writer/TAtomicFile.h"

#ifdef TERNWICK_HAVE_NETCDF
#include <netcdf.h>
#endif

namespace ternwick {

bool TNetcdfStudy::Available() {
#ifdef TERNWICK_HAVE_NETCDF
  return true;
#else
  return false;
#endif
}

void TNetcdfStudy::Check(const TNetcdfRequest& request) {
  if (!Available()) {
    throw TArgumentError(request.outLabel +
                         ": this build of Ternwick has no NetCDF support (build it with the "
                         "NetCDF library, Debian's libnetcdf-dev, to write studies)");
  }
  if (request.files.empty()) throw TArgumentError(request.outLabel + " needs one or more model files");
  if (!request.labels.empty() && request.labels.size() != request.files.size()) {
    throw TArgumentError("TNetcdfStudy: one label a file is needed");
  }
  if (request.out.empty()) throw TArgumentError(request.outLabel + " needs a file name");
  for (const std::string& file : request.files) {
    if (TAtomicFile::SameFile(request.out, file)) {
      throw TArgumentError(request.outLabel + " " + request.out + " is the model file " + file +
                           ": the study would overwrite it");
    }
  }
  TAtomicFile::Target(request.out, "study " + request.out);
}

#ifndef TERNWICK_HAVE_NETCDF

bool TNetcdfStudy::Write(const TRangeSettings&, const TNetcdfRequest& request, std::ostream&,
                         const std::function<bool()>&) {
  Check(request);
  return false;
}

#else

namespace {

// The patch blocks' four numbers of a patch and year, as the patches table names them,
// and the variables they become.
constexpr size_t kBlockNumbers = 4;
const char* const kBlockColumns[kBlockNumbers] = {"population", "sd", "min", "max"};
const char* const kBlockVariables[kBlockNumbers] = {"population", "population_sd",
                                                    "population_min", "population_max"};
const char* const kBlockNames[kBlockNumbers] = {
    "mean population of the patch over the replications",
    "standard deviation of the patch's population across the replications",
    "smallest population of the patch across the replications",
    "largest population of the patch across the replications"};

// What one model file gives the study; NaN marks a missing number.
struct StudyFile {
  bool failed = false;
  std::string error;
  TError::Kind kind = TError::Kind::kOther;
  long line = 0;
  std::string notes;
  std::vector<std::string> patches;  // names, in the settings' order
  std::vector<double> x, y;
  bool hasYears = false;  // the file holds yearly results
  long firstYear = 0;
  size_t years = 0;
  std::vector<double> block[kBlockNumbers];      // [year * patches + patch]
  std::vector<std::vector<double>> metrics;      // [metric column][year]
  std::vector<double> aboutNumbers;              // per about column (NaN for text)
  std::vector<std::string> aboutTexts;           // per about column (empty for numbers)
  std::vector<bool> aboutTextMissing;            // per about column
  std::vector<std::vector<double>> risk;         // [risk column][threshold]
};

double NumberOf(const TCell& cell) {
  switch (cell.kind) {
    case TCell::kWhole:
    case TCell::kLogical:
      return static_cast<double>(cell.whole);
    case TCell::kNumber:
      return cell.number;
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

// Collects a table's rows as they come.
class Collect : public TRowSink {
 public:
  explicit Collect(std::function<void(const std::vector<TCell>&)> take) : take_(std::move(take)) {}
  void Row(const std::vector<TCell>& cells) override { take_(cells); }

 private:
  std::function<void(const std::vector<TCell>&)> take_;
};

// Where a column of a table sits among its columns. Throws std::logic_error when the
// catalog has no such column.
size_t ColumnIndex(const std::vector<TTableColumn>& columns, const std::string& name) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return i;
  }
  throw std::logic_error("TNetcdfStudy: no column " + name);
}

// The columns of the tables that become variables, as the settings make them.
struct StudyColumns {
  explicit StudyColumns(const TRangeSettings& settings)
      : patches(TRangeTables::ColumnsOf(TRangeTable::kPatches, settings)),
        metrics(TRangeTables::ColumnsOf(TRangeTable::kMetrics, settings)),
        about(TRangeTables::ColumnsOf(TRangeTable::kAbout, settings)),
        risk(TRangeTables::ColumnsOf(TRangeTable::kRisk, settings)),
        withRisk(!settings.thresholds.empty()) {}
  std::vector<TTableColumn> patches, metrics, about, risk;
  bool withRisk;
};

// Reads `file` for the study. Failures become the outcome's error.
StudyFile ReadFile(const std::string& file, const TRangeSettings& settings,
                   const StudyColumns& columns, const std::atomic<bool>& cancel) {
  StudyFile study;
  std::ostringstream notes;
  try {
    TModelResults results;
    const std::unique_ptr<TPatches> patches = TRangeTables::Load(
        file, TRangeTable::kPatches, settings, notes, &results, &cancel, 1, nullptr, true);
    std::unordered_map<std::string_view, size_t> place;
    for (const TPatch* patch : TRangeTables::InOrder(patches.get(), settings.order)) {
      study.patches.push_back(patch->GetName());
      study.x.push_back(patch->GetX());
      study.y.push_back(patch->GetY());
    }
    for (size_t p = 0; p < study.patches.size(); ++p) place.emplace(study.patches[p], p);

    // The patch blocks, year by year.
    const size_t yearAt = ColumnIndex(columns.patches, "year");
    const size_t patchAt = ColumnIndex(columns.patches, "patch");
    size_t numberAt[kBlockNumbers];
    for (size_t k = 0; k < kBlockNumbers; ++k) {
      numberAt[k] = ColumnIndex(columns.patches, kBlockColumns[k]);
    }
    struct Cell {
      long year;
      size_t patch;
      double numbers[kBlockNumbers];
    };
    std::vector<Cell> cells;
    Collect blockRows([&](const std::vector<TCell>& row) {
      Cell cell{row[yearAt].whole, place.at(row[patchAt].text), {}};
      for (size_t k = 0; k < kBlockNumbers; ++k) cell.numbers[k] = NumberOf(row[numberAt[k]]);
      cells.push_back(cell);
    });
    TRangeTables::Rows(file, TRangeTable::kPatches, patches.get(), results, settings, blockRows,
                       notes);
    if (!cells.empty()) {
      long first = cells.front().year;
      long last = first;
      for (const Cell& cell : cells) {
        first = std::min(first, cell.year);
        last = std::max(last, cell.year);
      }
      study.hasYears = true;
      study.firstYear = first;
      study.years = static_cast<size_t>(last - first + 1);
      const size_t size = study.years * study.patches.size();
      for (std::vector<double>& numbers : study.block) {
        numbers.assign(size, std::numeric_limits<double>::quiet_NaN());
      }
      for (const Cell& cell : cells) {
        const size_t at = static_cast<size_t>(cell.year - first) * study.patches.size() + cell.patch;
        for (size_t k = 0; k < kBlockNumbers; ++k) study.block[k][at] = cell.numbers[k];
      }
    }
    std::vector<Cell>().swap(cells);

    // The metrics, a row a year.
    const TRangeMetrics metrics =
        TRangeTables::Measure(patches.get(), settings, file, notes, &results);
    study.metrics.assign(columns.metrics.size(), std::vector<double>(
                                                     study.years,
                                                     std::numeric_limits<double>::quiet_NaN()));
    Collect metricRows([&](const std::vector<TCell>& row) {
      const long year = row[0].whole;
      if (!study.hasYears || year < study.firstYear ||
          year >= study.firstYear + static_cast<long>(study.years)) {
        return;
      }
      const size_t at = static_cast<size_t>(year - study.firstYear);
      for (size_t c = 1; c < row.size(); ++c) study.metrics[c][at] = NumberOf(row[c]);
    });
    TRangeTables::MetricRows(patches.get(), metrics, settings, metricRows);

    // The about record.
    Collect aboutRow([&](const std::vector<TCell>& row) {
      for (const TCell& cell : row) {
        study.aboutNumbers.push_back(NumberOf(cell));
        study.aboutTexts.emplace_back(cell.kind == TCell::kText ? cell.text : std::string_view());
        study.aboutTextMissing.push_back(cell.kind != TCell::kText);
      }
    });
    TRangeTables::AboutRow(file, patches.get(), results, settings, aboutRow);

    // The risk curves at the thresholds given.
    if (columns.withRisk) {
      const size_t count = settings.thresholds.size();
      study.risk.assign(columns.risk.size(),
                        std::vector<double>(count, std::numeric_limits<double>::quiet_NaN()));
      size_t at = 0;
      Collect riskRows([&](const std::vector<TCell>& row) {
        if (at >= count) return;
        for (size_t c = 0; c < row.size(); ++c) study.risk[c][at] = NumberOf(row[c]);
        ++at;
      });
      std::ostringstream quiet;  // the file's missing results are noted once, above
      TRangeTables::Rows(file, TRangeTable::kRisk, patches.get(), results, settings, riskRows,
                         quiet);
    }
  } catch (const TError& failure) {
    study.failed = true;
    study.error = failure.what();
    study.kind = failure.GetKind();
    study.line = failure.GetLine();
  } catch (const std::bad_alloc&) {
    study.failed = true;
    study.error = "Out of memory while reading " + file;
  } catch (const std::exception& failure) {
    study.failed = true;
    study.error = failure.what();
  }
  if (study.failed && study.error.empty()) {
    study.error = "Reading " + file + " failed without a message";
  }
  study.notes = notes.str();
  return study;
}

// The CF units of a column of the catalog: empty for none.
std::string UnitsOf(TColumnUnit unit, const TRangeSettings& settings) {
  const std::string length = settings.scaled ? settings.UnitName() : "map_unit";
  switch (unit) {
    case TColumnUnit::kYear:
      return "year";
    case TColumnUnit::kPatches:
      return "patches";
    case TColumnUnit::kIndividuals:
      return "individuals";
    case TColumnUnit::kLength:
      return length;
    case TColumnUnit::kArea:
      return length + "2";
    case TColumnUnit::kSpeed:
      return length + " year-1";
    case TColumnUnit::kDegrees:
      return "degree";
    case TColumnUnit::kTimeSteps:
      return "time_steps";
    case TColumnUnit::kShare:
      return "1";
    case TColumnUnit::kCells:
      return "cells";
    default:
      return "";
  }
}

// Serialises every use of the NetCDF library, which is not safe across threads.
TMutex& NetcdfLock() {
  static TMutex lock;
  return lock;
}

// An open NetCDF file being written. Closes it when destroyed.
class Output {
 public:
  Output(const std::string& path, std::string what) : what_(std::move(what)) {
    Check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id_), "creating it");
    open_ = true;
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (open_) nc_close(id_);
  }

  // Throws TFileError "Cannot write <what>: <reason> (<doing>)" for a failed call.
  void Check(int status, const std::string& doing) const {
    if (status != NC_NOERR) {
      throw TFileError("Cannot write " + what_ + ": " + nc_strerror(status) + " (" + doing + ")",
                       "");
    }
  }

  int Dimension(const std::string& name, size_t length) {
    int dimension = 0;
    // A dimension of no length is an unlimited one: NetCDF has no fixed empty dimension.
    Check(nc_def_dim(id_, name.c_str(), length == 0 ? NC_UNLIMITED : length, &dimension),
          "dimension " + name);
    return dimension;
  }

  // A variable over `dimensions`, chunked as `chunks` and compressed unless it holds text.
  int Variable(const std::string& name, nc_type type, const std::vector<int>& dimensions,
               const std::vector<size_t>& chunks, size_t cache, bool withFill = true) {
    int variable = 0;
    const std::string doing = "variable " + name;
    Check(nc_def_var(id_, name.c_str(), type, static_cast<int>(dimensions.size()),
                     dimensions.data(), &variable),
          doing);
    if (!chunks.empty()) {
      Check(nc_def_var_chunking(id_, variable, NC_CHUNKED, chunks.data()), doing);
      if (type != NC_STRING) Check(nc_def_var_deflate(id_, variable, 1, 1, 1), doing);
      Check(nc_set_var_chunk_cache(id_, variable, cache, 31, 0.75f), doing);
    }
    switch (withFill ? type : NC_NAT) {
      case NC_DOUBLE: {
        const double fill = NC_FILL_DOUBLE;
        Check(nc_def_var_fill(id_, variable, NC_FILL, &fill), doing);
        break;
      }
      case NC_INT: {
        const int fill = NC_FILL_INT;
        Check(nc_def_var_fill(id_, variable, NC_FILL, &fill), doing);
        break;
      }
      case NC_BYTE: {
        const signed char fill = NC_FILL_BYTE;
        Check(nc_def_var_fill(id_, variable, NC_FILL, &fill), doing);
        break;
      }
      default:
        break;
    }
    return variable;
  }

  void Text(int variable, const std::string& name, const std::string& value) {
    Check(nc_put_att_text(id_, variable, name.c_str(), value.size(), value.c_str()),
          "attribute " + name);
  }

  void Doubles(int variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
               const double* values, const std::string& name) {
    Check(nc_put_vara_double(id_, variable, start.data(), count.data(), values), "writing " + name);
  }

  void Ints(int variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
            const int* values, const std::string& name) {
    Check(nc_put_vara_int(id_, variable, start.data(), count.data(), values), "writing " + name);
  }

  void Bytes(int variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
             const signed char* values, const std::string& name) {
    Check(nc_put_vara_schar(id_, variable, start.data(), count.data(), values),
          "writing " + name);
  }

  void Strings(int variable, size_t start, const std::vector<std::string>& values,
               const std::string& name) {
    if (values.empty()) return;
    std::vector<const char*> pointers;
    for (const std::string& value : values) pointers.push_back(value.c_str());
    const size_t first[1] = {start};
    const size_t count[1] = {values.size()};
    Check(nc_put_vara_string(id_, variable, first, count, pointers.data()), "writing " + name);
  }

  void EndDefinitions() { Check(nc_enddef(id_), "ending its definitions"); }

  void Close() {
    open_ = false;
    Check(nc_close(id_), "closing it");
  }

  int Id() const { return id_; }

 private:
  std::string what_;
  int id_ = 0;
  bool open_ = false;
};

// A variable of the study made from a table's column.
struct Variable {
  std::string name;
  int id = 0;
  nc_type type = NC_DOUBLE;
  size_t column = 0;  // in its table's columns
};

// Numbers with NaN as the variable's fill value.
std::vector<double> Filled(const double* values, size_t count) {
  std::vector<double> filled(values, values + count);
  for (double& value : filled) {
    if (std::isnan(value)) value = NC_FILL_DOUBLE;
  }
  return filled;
}

// The study being written: its dimensions are those of the first file with yearly
// results (the files before it are held until it comes), and every file is written as it
// is taken.
class StudyWriter {
 public:
  StudyWriter(const TRangeSettings& settings, const TNetcdfRequest& request,
              const StudyColumns& columns, const std::string& temporary)
      : settings_(settings),
        request_(request),
        columns_(columns),
        temporary_(temporary),
        labels_(request.labels.empty() ? request.files : request.labels) {}

  // Takes file `i`'s outcome: checks it against the study and writes it, or holds it
  // until the study's years are known. Throws for a file that differs.
  void Take(size_t i, StudyFile file) {
    if (i == 0) {
      patches_ = file.patches;
    } else {
      CheckPatches(i, file);
    }
    if (file.hasYears) {
      if (!reference_) {
        reference_ = i;
        firstYear_ = file.firstYear;
        years_ = file.years;
        Define();
        for (std::pair<size_t, StudyFile>& held : held_) Put(held.first, held.second);
        held_.clear();
      } else if (file.firstYear != firstYear_ || file.years != years_) {
        throw TError(labels_[i] + " covers the years " + Span(file.firstYear, file.years) +
                         ", but " + labels_[*reference_] + " covers " +
                         Span(firstYear_, years_) +
                         ": the files of a study must share their years",
                     TError::Kind::kOther, request_.files[i]);
      }
    }
    if (output_) {
      Put(i, file);
    } else {
      held_.emplace_back(i, std::move(file));
    }
  }

  // Writes what is held (no file had yearly results: the years are none) and closes the
  // study.
  void Finish() {
    if (!output_) {
      Define();
      for (std::pair<size_t, StudyFile>& held : held_) Put(held.first, held.second);
      held_.clear();
    }
    output_->Close();
  }

 private:
  static std::string Span(long first, size_t years) {
    return std::to_string(first) + " to " + std::to_string(first + static_cast<long>(years) - 1);
  }

  void CheckPatches(size_t i, const StudyFile& file) const {
    const std::string differs = labels_[i] + " does not have the patches of " + labels_[0];
    if (file.patches.size() != patches_.size()) {
      throw TError(differs + ": it has " + std::to_string(file.patches.size()) + " patches, not " +
                       std::to_string(patches_.size()) +
                       " (the files of a study must share their patches, by name in order)",
                   TError::Kind::kOther, request_.files[i]);
    }
    for (size_t p = 0; p < patches_.size(); ++p) {
      if (file.patches[p] != patches_[p]) {
        throw TError(differs + ": its patch " + std::to_string(p + 1) + " is '" +
                         file.patches[p] + "', not '" + patches_[p] +
                         "' (the files of a study must share their patches, by name in order)",
                     TError::Kind::kOther, request_.files[i]);
      }
    }
  }

  // Chunks of whole files along `file` that hold about `bytes` of `cell` bytes each.
  size_t FilesPerChunk(size_t cellsPerFile, size_t bytes) const {
    const size_t perFile = std::max<size_t>(cellsPerFile, 1) * 8;
    return std::clamp<size_t>(bytes / perFile, 1, std::max<size_t>(files_, 1));
  }

  // One variable a kept column of a table, over `dimensions` (file first), the second
  // dimension of length `along` per file.
  std::vector<Variable> Declare(const std::vector<TTableColumn>& columns, size_t skip,
                                const std::vector<int>& dimensions, size_t along,
                                const char* prefix) {
    std::vector<Variable> variables;
    const size_t perChunk = dimensions.size() == 1 ? std::min<size_t>(files_, 65536)
                                                   : FilesPerChunk(along, 256 * 1024);
    for (size_t c = skip; c < columns.size(); ++c) {
      const TTableColumn& column = columns[c];
      if (column.name == "file") continue;
      Variable variable;
      variable.name = names_.count(column.name) > 0 ? prefix + column.name : column.name;
      variable.column = c;
      const bool text = column.kind == TCell::kText;
      variable.type = text                                ? NC_STRING
                      : column.kind == TCell::kWhole      ? NC_INT
                      : column.kind == TCell::kLogical    ? NC_BYTE
                                                          : NC_DOUBLE;
      std::vector<size_t> chunks = {perChunk};
      if (dimensions.size() == 2) chunks.push_back(std::max<size_t>(along, 1));
      size_t bytes = 8;
      for (const size_t chunk : chunks) bytes *= chunk;
      variable.id = output_->Variable(variable.name, variable.type, dimensions, chunks, 2 * bytes);
      output_->Text(variable.id, "long_name", column.meaning);
      const std::string units = UnitsOf(column.unit, settings_);
      if (!units.empty() && !text) output_->Text(variable.id, "units", units);
      if (column.kind == TCell::kLogical) {
        const signed char flags[2] = {0, 1};
        output_->Check(nc_put_att_schar(output_->Id(), variable.id, "flag_values", NC_BYTE, 2,
                                        flags),
                       "attribute flag_values");
        output_->Text(variable.id, "flag_meanings", "false true");
      }
      names_.insert({variable.name, 0});
      variables.push_back(variable);
    }
    return variables;
  }

  void Define() {
    files_ = request_.files.size();
    output_ = std::make_unique<Output>(temporary_, "study " + request_.out);
    Output& out = *output_;
    const int file = out.Dimension("file", files_);
    const int year = out.Dimension("year", years_);
    const int patch = out.Dimension("patch", patches_.size());
    const size_t thresholds = columns_.withRisk ? settings_.thresholds.size() : 0;
    int threshold = 0;
    if (columns_.withRisk) threshold = out.Dimension("threshold", thresholds);
    for (const char* name : {"file", "year", "patch", "threshold", "x", "y"}) {
      names_.insert({name, 0});
    }

    // The coordinates.
    fileVariable_ = out.Variable("file", NC_STRING, {file}, {std::min<size_t>(files_, 65536)},
                                 1 << 20);
    out.Text(fileVariable_, "long_name", "the model file, as given");
    yearVariable_ = out.Variable("year", NC_INT, {year}, {}, 0, false);
    out.Text(yearVariable_, "long_name", "the year (the start year for the first time step)");
    out.Text(yearVariable_, "units", "year");
    patchVariable_ = out.Variable("patch", NC_STRING, {patch}, {}, 0);
    out.Text(patchVariable_, "long_name", "the patch's name, as UTF-8");
    if (columns_.withRisk) {
      thresholdVariable_ = out.Variable("threshold", NC_DOUBLE, {threshold}, {}, 0, false);
      out.Text(thresholdVariable_, "long_name", "the abundance threshold of the risk curves");
      out.Text(thresholdVariable_, "units", "individuals");
    }

    // The patch blocks: a chunk a file, written whole.
    const std::vector<size_t> blockChunks = {1, std::max<size_t>(years_, 1),
                                             std::max<size_t>(patches_.size(), 1)};
    for (size_t k = 0; k < kBlockNumbers; ++k) {
      block_[k] = out.Variable(kBlockVariables[k], NC_DOUBLE, {file, year, patch}, blockChunks, 0);
      out.Text(block_[k], "long_name", kBlockNames[k]);
      out.Text(block_[k], "units", "individuals");
      names_.insert({kBlockVariables[k], 0});
    }
    const std::vector<size_t> xyChunks = {FilesPerChunk(patches_.size(), 256 * 1024),
                                          std::max<size_t>(patches_.size(), 1)};
    const size_t xyCache = 2 * 8 * xyChunks[0] * xyChunks[1];
    const std::string length = UnitsOf(TColumnUnit::kLength, settings_);
    x_ = out.Variable("x", NC_DOUBLE, {file, patch}, xyChunks, xyCache);
    out.Text(x_, "long_name", "the patch's x coordinate");
    out.Text(x_, "units", length);
    y_ = out.Variable("y", NC_DOUBLE, {file, patch}, xyChunks, xyCache);
    out.Text(y_, "long_name", "the patch's y coordinate");
    out.Text(y_, "units", length);

    metrics_ = Declare(columns_.metrics, 1, {file, year}, years_, "metrics_");
    about_ = Declare(columns_.about, 0, {file}, 1, "about_");
    if (columns_.withRisk) risk_ = Declare(columns_.risk, 1, {file, threshold}, thresholds, "risk_");

    // The global attributes.
    out.Text(NC_GLOBAL, "Conventions", "CF-1.8");
    out.Text(NC_GLOBAL, "title",
             "Range dynamics of " + std::to_string(files_) + " metapopulation model file" +
                 (files_ == 1 ? "" : "s"));
    out.Text(NC_GLOBAL, "source", request_.source);
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    out.Text(NC_GLOBAL, "history", std::string(stamp) + ": " + request_.history);
    out.Text(NC_GLOBAL, "ternwick_start_year", std::to_string(settings_.startYear));
    out.Text(NC_GLOBAL, "ternwick_patch_order",
             settings_.order == TPatchOrder::kName ? "name" : "index");
    out.Text(NC_GLOBAL, "ternwick_coordinate_unit",
             settings_.scaled ? settings_.UnitName() : "map units");
    out.EndDefinitions();

    // The coordinates' values.
    for (size_t start = 0; start < labels_.size(); start += 4096) {
      const size_t end = std::min(labels_.size(), start + 4096);
      out.Strings(fileVariable_, start,
                  std::vector<std::string>(labels_.begin() + static_cast<long>(start),
                                           labels_.begin() + static_cast<long>(end)),
                  "file");
    }
    if (years_ > 0) {
      std::vector<int> years(years_);
      for (size_t k = 0; k < years_; ++k) years[k] = IntOf(static_cast<double>(firstYear_ + static_cast<long>(k)), "year");
      out.Ints(yearVariable_, {0}, {years_}, years.data(), "year");
    }
    out.Strings(patchVariable_, 0, patches_, "patch");
    if (columns_.withRisk) {
      out.Doubles(thresholdVariable_, {0}, {thresholds}, settings_.thresholds.data(), "threshold");
    }
  }

  static int IntOf(double value, const std::string& name) {
    if (std::isnan(value)) return NC_FILL_INT;
    if (value < -2147483646.0 || value > 2147483647.0) {
      throw TError("The study cannot hold " + name + " = " + std::to_string(value) +
                   ": it does not fit a 32-bit whole number");
    }
    return static_cast<int>(value);
  }

  void WriteNumbers(const Variable& variable, const std::vector<size_t>& first,
                    const std::vector<size_t>& size, const double* numbers, size_t count) {
    Output& out = *output_;
    if (variable.type == NC_DOUBLE) {
      const std::vector<double> filled = Filled(numbers, count);
      out.Doubles(variable.id, first, size, filled.data(), variable.name);
    } else if (variable.type == NC_INT) {
      std::vector<int> whole(count);
      for (size_t k = 0; k < count; ++k) whole[k] = IntOf(numbers[k], variable.name);
      out.Ints(variable.id, first, size, whole.data(), variable.name);
    } else if (variable.type == NC_BYTE) {
      std::vector<signed char> flags(count);
      for (size_t k = 0; k < count; ++k) {
        flags[k] = std::isnan(numbers[k]) ? static_cast<signed char>(NC_FILL_BYTE)
                                          : static_cast<signed char>(numbers[k] != 0);
      }
      out.Bytes(variable.id, first, size, flags.data(), variable.name);
    }
  }

  void Put(size_t i, const StudyFile& file) {
    Output& out = *output_;
    const size_t patches = patches_.size();
    if (patches > 0) {
      out.Doubles(x_, {i, 0}, {1, patches}, Filled(file.x.data(), patches).data(), "x");
      out.Doubles(y_, {i, 0}, {1, patches}, Filled(file.y.data(), patches).data(), "y");
    }
    if (file.hasYears && patches > 0) {
      for (size_t k = 0; k < kBlockNumbers; ++k) {
        out.Doubles(block_[k], {i, 0, 0}, {1, years_, patches},
                    Filled(file.block[k].data(), file.block[k].size()).data(),
                    kBlockVariables[k]);
      }
    }
    if (file.hasYears) {
      for (const Variable& variable : metrics_) {
        WriteNumbers(variable, {i, 0}, {1, years_}, file.metrics[variable.column].data(),
                     years_);
      }
    }
    for (const Variable& variable : about_) {
      if (variable.column >= file.aboutNumbers.size()) continue;
      if (variable.type == NC_STRING) {
        out.Strings(variable.id, i, {file.aboutTexts[variable.column]}, variable.name);
      } else {
        WriteNumbers(variable, {i}, {1}, &file.aboutNumbers[variable.column], 1);
      }
    }
    if (columns_.withRisk) {
      const size_t thresholds = settings_.thresholds.size();
      for (const Variable& variable : risk_) {
        if (variable.column >= file.risk.size()) continue;
        WriteNumbers(variable, {i, 0}, {1, thresholds}, file.risk[variable.column].data(),
                     thresholds);
      }
    }
  }

  const TRangeSettings& settings_;
  const TNetcdfRequest& request_;
  const StudyColumns& columns_;
  const std::string temporary_;
  const std::vector<std::string>& labels_;
  std::unique_ptr<Output> output_;
  size_t files_ = 0;
  std::vector<std::string> patches_;
  std::optional<size_t> reference_;  // the first file with yearly results
  long firstYear_ = 0;
  size_t years_ = 0;
  std::vector<std::pair<size_t, StudyFile>> held_;
  std::unordered_map<std::string, int> names_;  // the variables' names so far
  int fileVariable_ = 0, yearVariable_ = 0, patchVariable_ = 0, thresholdVariable_ = 0;
  int block_[kBlockNumbers] = {};
  int x_ = 0, y_ = 0;
  std::vector<Variable> metrics_, about_, risk_;
};

// Reads the study back: its dimensions must be those written.
void CheckWritten(const std::string& temporary, const std::string& what, size_t files,
                  const std::string& out) {
  int id = 0;
  int status = nc_open(temporary.c_str(), NC_NOWRITE, &id);
  if (status != NC_NOERR) {
    throw TFileError("Cannot write " + what + ": it does not read back (" +
                         nc_strerror(status) + ")",
                     out);
  }
  int dimension = 0;
  size_t length = 0;
  status = nc_inq_dimid(id, "file", &dimension);
  if (status == NC_NOERR) status = nc_inq_dimlen(id, dimension, &length);
  nc_close(id);
  if (status != NC_NOERR || length != files) {
    throw TFileError("Cannot write " + what + ": it does not read back with its " +
                         std::to_string(files) + " files",
                     out);
  }
}

}  // namespace

bool TNetcdfStudy::Write(const TRangeSettings& settings, const TNetcdfRequest& request,
                         std::ostream& notes, const std::function<bool()>& poll) {
  Check(request);
  const StudyColumns columns(settings);
  const size_t count = request.files.size();
  const size_t threads =
      std::min(count, request.jobs == 0 ? TWorkers::Default() : request.jobs);
  std::atomic<bool> cancel{false};
  bool stopped = false;
  const std::string what = "study " + request.out;
  TLock lock(NetcdfLock());
  try {
  TAtomicFile::Make(
      request.out, what,
      [&](const std::string& temporary) {
        StudyWriter writer(settings, request, columns, temporary);
        TInOrder<StudyFile> files(count, threads, 2 * threads, [&](size_t i) {
          return ReadFile(request.files[i], settings, columns, cancel);
        });
        try {
          for (size_t i = 0; i < count; ++i) {
            std::optional<StudyFile> file;
            while (!(file = files.TryTake(i, std::chrono::milliseconds(50)))) {
              if (poll && poll()) {
                stopped = true;
                throw TCancelledError("The study was interrupted");
              }
            }
            notes << file->notes;
            if (file->failed) {
              throw TError(file->error, file->kind, request.files[i], file->line);
            }
            writer.Take(i, std::move(*file));
            if (poll && poll()) {
              stopped = true;
              throw TCancelledError("The study was interrupted");
            }
          }
          writer.Finish();
        } catch (...) {
          cancel = true;
          files.Stop();
          throw;
        }
      },
      [&](const std::string& temporary) { CheckWritten(temporary, what, count, request.out); });
  } catch (const TCancelledError&) {
    if (stopped) return false;
    throw;
  }
  return true;
}

#endif

}  // namespace ternwick
