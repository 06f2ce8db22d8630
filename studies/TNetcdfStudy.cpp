#include "studies/TNetcdfStudy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "model/TMutex.h"
#include "model/TTextTools.h"
#include "model/TWorkers.h"
#include "tables/TFileRun.h"
#include "tables/TMetricTables.h"
#include "tables/TPatchTables.h"
#include "tables/TResultTables.h"
#include "tables/TYearLabels.h"
#include "writer/TAtomicFile.h"

#ifdef TERNWICK_HAVE_NETCDF
#include <dirent.h>
#include <fcntl.h>
#include <netcdf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef TERNWICK_HAVE_HDF5_CHUNKS
#include <hdf5.h>
#include <zlib.h>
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
  if (request.files.empty())
    throw TArgumentError(request.outLabel + " needs one or more model files");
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
  TAtomicFile::Guard(request.out, "study " + request.out, request.files, request.overwrite);
}

#ifndef TERNWICK_HAVE_NETCDF

bool TNetcdfStudy::Write(const TRangeSettings&, const TNetcdfRequest& request, std::ostream&,
                         const std::function<bool()>&) {
  Check(request);
  return false;
}

#else

namespace {

// The patch blocks' four numbers of a patch and year (the patches table's population, sd,
// min and max), and the variables they become.
constexpr size_t kBlockNumbers = 4;
const char* const kBlockVariables[kBlockNumbers] = {"population", "population_sd", "population_min",
                                                    "population_max"};
const char* const kBlockNames[kBlockNumbers] = {
    "mean population of the patch over the replications",
    "standard deviation of the patch's population across the replications",
    "smallest population of the patch across the replications",
    "largest population of the patch across the replications"};

// What one model file gives the study; NaN marks a missing number.
struct StudyFile {
  TFileFailure failure;
  std::string notes;
  std::vector<std::string> patches;  // names, in the settings' order
  std::vector<double> x, y;
  bool hasYears = false;  // the file holds yearly results
  long firstYear = 0;     // as the reader keeps it: the start year for time step 1
  size_t years = 0;
  long yearsPerStep = 1;                     // the calendar years of a time step (TYearLabels)
  std::vector<double> block[kBlockNumbers];  // [year * patches + patch]
  // The same as the chunks of the variables, shuffled and compressed on the reading
  // thread (then `block` is empty); empty when not made.
  std::vector<unsigned char> chunk[kBlockNumbers];
  // Per table of one row a time step (StudyColumns::yearly), per column, per year: the
  // numbers, and the texts of its text columns (empty for the others).
  std::vector<std::vector<std::vector<double> > > yearly;
  std::vector<std::vector<std::vector<std::string> > > yearlyTexts;
  std::vector<double> aboutNumbers;        // per about column (NaN for text)
  std::vector<std::string> aboutTexts;     // per about column (empty for numbers)
  std::vector<std::vector<double> > risk;  // [risk column][threshold]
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

// A table of the catalog with one row a time step, led by the year and the time step:
// its other columns become variables along (file, year).
struct YearlyTable {
  TRangeTable table;
  std::vector<TTableColumn> columns;  // as the settings make them
  // What leads its variables' names: nothing for the metrics (but "metrics_" on a clash),
  // the table's name and "_" for the others ("totals_mean").
  std::string prefix;
  bool alwaysPrefixed;
};

// The columns of the tables that become variables, as the settings make them: every
// table of one row a time step (the metrics first), the about record and, with
// thresholds, the risk curves.
struct StudyColumns {
  explicit StudyColumns(const TRangeSettings& settings)
      : about(TRangeTables::ColumnsOf(TRangeTable::kAbout, settings)),
        risk(TRangeTables::ColumnsOf(TRangeTable::kRisk, settings)),
        withRisk(!settings.thresholds.empty()) {
    for (const TTableDeclaration& declaration : TTableCatalog::All()) {
      const std::vector<TTableColumn>& columns = declaration.columns;
      if (declaration.producer == nullptr || declaration.keys != 2 || columns.size() < 3 ||
          columns[0].name != "year" || columns[1].name != "time_step") {
        continue;
      }
      const TRangeTable table = declaration.Table();
      const bool metrics = table == TRangeTable::kMetrics;
      std::string prefix = declaration.name + "_";
      std::replace(prefix.begin(), prefix.end(), '-', '_');
      YearlyTable yearlyTable{table, TRangeTables::ColumnsOf(table, settings), prefix, !metrics};
      if (metrics) {
        yearly.insert(yearly.begin(), std::move(yearlyTable));
      } else {
        yearly.push_back(std::move(yearlyTable));
      }
    }
  }
  std::vector<YearlyTable> yearly;
  std::vector<TTableColumn> about, risk;
  bool withRisk;
};

// The fill value of the number variables, which NaN becomes.
constexpr double kFill = NC_FILL_DOUBLE;

// Numbers with NaN as the variable's fill value.
std::vector<double> Filled(const double* values, size_t count) {
  std::vector<double> filled(values, values + count);
  for (double& value : filled) {
    if (std::isnan(value)) value = kFill;
  }
  return filled;
}

// The zlib level of every compressed variable: the fastest.
constexpr int kDeflateLevel = 1;

#ifdef TERNWICK_HAVE_HDF5_CHUNKS
// Encodes each population block of `study` as its variable's chunk is stored: NaN as the
// fill value, the bytes shuffled (byte k of every number together), then zlib. Done on the
// reading threads, so that the compression runs on all of them; the writer stores the
// chunks as they are. Leaves `block` as it is when zlib fails.
void EncodeChunks(StudyFile& study) {
  // Each reading thread keeps its buffers from file to file.
  thread_local std::vector<unsigned char> shuffled, deflated;
  for (size_t k = 0; k < kBlockNumbers; ++k) {
    const std::vector<double>& block = study.block[k];
    const size_t count = block.size();
    shuffled.resize(count * sizeof(double));
    for (size_t i = 0; i < count; ++i) {
      const double value = std::isnan(block[i]) ? kFill : block[i];
      unsigned char bytes[sizeof(double)];
      std::memcpy(bytes, &value, sizeof(double));
      for (size_t b = 0; b < sizeof(double); ++b) shuffled[b * count + i] = bytes[b];
    }
    // Runs of equal bytes are what the shuffled planes of numbers hold: zlib's run-length
    // strategy finds them at twice the speed of its default, and any zlib reader inflates
    // the stream the same.
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return;
    deflated.resize(deflateBound(&stream, static_cast<uLong>(shuffled.size())));
    stream.next_in = shuffled.data();
    stream.avail_in = static_cast<uInt>(shuffled.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    const int done = deflate(&stream, Z_FINISH);
    const size_t size = stream.total_out;
    deflateEnd(&stream);
    if (done != Z_STREAM_END) {
      for (std::vector<unsigned char>& chunk : study.chunk) chunk.clear();
      return;
    }
    study.chunk[k].assign(deflated.begin(), deflated.begin() + static_cast<long>(size));
  }
  for (std::vector<double>& block : study.block) block.clear();
}

// Undoes EncodeChunks for one block (the writer's way back when chunks cannot be stored
// as they are). Throws TError when the chunk does not inflate to `count` numbers.
std::vector<double> DecodeChunk(const std::vector<unsigned char>& chunk, size_t count) {
  std::vector<unsigned char> shuffled(count * sizeof(double));
  uLongf size = static_cast<uLongf>(shuffled.size());
  if (uncompress(shuffled.data(), &size, chunk.data(), static_cast<uLong>(chunk.size())) != Z_OK ||
      size != shuffled.size()) {
    throw TError("A population chunk of the study does not inflate");
  }
  std::vector<double> values(count);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values.data());
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < sizeof(double); ++b) {
      bytes[i * sizeof(double) + b] = shuffled[b * count + i];
    }
  }
  return values;
}
#else
void EncodeChunks(StudyFile&) {}
std::vector<double> DecodeChunk(const std::vector<unsigned char>&, size_t) { return {}; }
#endif

// What one file's reading for the study holds while its parts are taken.
struct Reading {
  Reading(const std::string& path, const TRangeSettings& given, const StudyColumns& wanted)
      : file(path), settings(given), columns(wanted) {}

  const std::string& file;
  const TRangeSettings& settings;
  const StudyColumns& columns;
  TModelResults results;
  std::unique_ptr<TPatches> patches;
  std::ostringstream notes;
};

// The patch blocks, year by year, as the patches table gives them. The reading thread's
// own arrays, kept from file to file, hold them until they are encoded; a block that is
// not encoded goes with the file.
void ReadBlocks(const Reading& reading, StudyFile& study) {
  const std::vector<const TPatch*> list =
      TPatchTables::InOrder(reading.patches.get(), reading.settings.order);
  for (const TPatch* patch : list) {
    study.patches.push_back(patch->GetName());
    study.x.push_back(patch->GetX());
    study.y.push_back(patch->GetY());
  }
  thread_local std::vector<double> kept[kBlockNumbers];
  const std::vector<long> years = TCentroidTools::MakeYearList(reading.patches.get());
  if (years.empty() || list.empty()) return;
  const auto [first, last] = std::minmax_element(years.begin(), years.end());
  study.hasYears = true;
  study.firstYear = *first;
  study.years = static_cast<size_t>(*last - *first + 1);
  const size_t size = study.years * list.size();
  for (size_t k = 0; k < kBlockNumbers; ++k) {
    kept[k].assign(size, std::numeric_limits<double>::quiet_NaN());
    study.block[k].swap(kept[k]);
  }
  for (const long year : years) {
    const size_t row = static_cast<size_t>(year - study.firstYear) * list.size();
    for (size_t p = 0; p < list.size(); ++p) {
      const double* population = list[p]->FindYear(year);
      if (population == nullptr) continue;
      const TYearStatistics statistics = list[p]->GetStatistics(year);
      study.block[0][row + p] = *population;
      study.block[1][row + p] = statistics.sd;
      study.block[2][row + p] = statistics.min;
      study.block[3][row + p] = statistics.max;
    }
  }
  EncodeChunks(study);
  if (study.block[0].empty()) {
    for (size_t k = 0; k < kBlockNumbers; ++k) study.block[k].swap(kept[k]);
  }
}

// The tables of one row a time step, placed by their time step (the column after the
// year). A table that cannot be made of this file (the threat of steps that are not
// years) leaves its variables missing, with a note.
void ReadYearly(Reading& reading, StudyFile& study) {
  const TYearLabels labels = TYearLabels::Of(reading.file, reading.results, reading.settings);
  study.yearsPerStep = labels.YearsPerStep();
  const double missing = std::numeric_limits<double>::quiet_NaN();
  const std::vector<YearlyTable>& tables = reading.columns.yearly;
  study.yearly.resize(tables.size());
  study.yearlyTexts.resize(tables.size());
  for (size_t t = 0; t < tables.size(); ++t) {
    const YearlyTable& table = tables[t];
    std::vector<std::vector<double> >& numbers = study.yearly[t];
    std::vector<std::vector<std::string> >& texts = study.yearlyTexts[t];
    numbers.assign(table.columns.size(), std::vector<double>(study.years, missing));
    texts.assign(table.columns.size(), {});
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (table.columns[c].kind == TCell::kText) texts[c].assign(study.years, std::string());
    }
    Collect rows([&](const std::vector<TCell>& row) {
      const long year = labels.ReadYear(row[1].whole);
      if (!study.hasYears || year < study.firstYear ||
          year >= study.firstYear + static_cast<long>(study.years)) {
        return;
      }
      const size_t at = static_cast<size_t>(year - study.firstYear);
      for (size_t c = 2; c < row.size(); ++c) {
        numbers[c][at] = NumberOf(row[c]);
        if (!texts[c].empty() && row[c].kind == TCell::kText) texts[c][at] = row[c].text;
      }
    });
    try {
      TRangeTables::Rows(reading.file, table.table, reading.patches.get(), reading.results,
                         reading.settings, rows, reading.notes);
    } catch (const TArgumentError& refused) {
      if (table.table == TRangeTable::kMetrics) throw;
      reading.notes << "Note: the " << table.table.Name() << " table of " << reading.file
                    << " cannot be made, so its variables " << table.prefix << "* are missing ("
                    << refused.what() << ")\n";
    }
  }
}

// The about record. The study holds the size of a time step in years: a file whose steps
// are in another unit has none.
void ReadAbout(Reading& reading, StudyFile& study) {
  const std::vector<TTableColumn>& columns = reading.columns.about;
  Collect aboutRow([&](const std::vector<TCell>& row) {
    for (const TCell& cell : row) {
      study.aboutNumbers.push_back(NumberOf(cell));
      study.aboutTexts.emplace_back(cell.kind == TCell::kText ? cell.text : std::string_view());
    }
  });
  TResultTables::AboutRow({reading.file, reading.patches.get(), reading.results, reading.settings,
                           columns, reading.notes},
                          aboutRow);
  const std::string unit = TTextTools::Lower(std::string(reading.results.Setting(37)));
  if (unit == "years" || unit == "year") return;
  for (size_t c = 0; c < columns.size() && c < study.aboutNumbers.size(); ++c) {
    if (columns[c].name == "time_step_size") {
      study.aboutNumbers[c] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

// The risk curves at the thresholds given.
void ReadRisk(const Reading& reading, StudyFile& study) {
  const size_t count = reading.settings.thresholds.size();
  study.risk.assign(reading.columns.risk.size(),
                    std::vector<double>(count, std::numeric_limits<double>::quiet_NaN()));
  size_t at = 0;
  Collect riskRows([&](const std::vector<TCell>& row) {
    if (at >= count) return;
    for (size_t c = 0; c < row.size(); ++c) study.risk[c][at] = NumberOf(row[c]);
    ++at;
  });
  std::ostringstream quiet;  // the file's missing results are noted once, by the loader
  TRangeTables::Rows(reading.file, TRangeTable::kRisk, reading.patches.get(), reading.results,
                     reading.settings, riskRows, quiet);
}

// Reads `file` for the study. Failures become the outcome's error.
StudyFile ReadFile(const std::string& file, const TRangeSettings& settings,
                   const StudyColumns& columns, const std::atomic<bool>& cancel) {
  StudyFile study;
  Reading reading(file, settings, columns);
  study.failure = TFileRun::Guard(file, &cancel, [&] {
    TLoadRequest request{file, TRangeTable::kPatches};
    request.withStatistics = true;
    request.cancel = &cancel;
    reading.patches = TRangeTables::Load(request, settings, reading.notes, &reading.results);
    ReadBlocks(reading, study);
    ReadYearly(reading, study);
    ReadAbout(reading, study);
    if (columns.withRisk) ReadRisk(reading, study);
  });
  study.notes = reading.notes.str();
  return study;
}

// The CF units of a column of the catalog, as UDUNITS reads them: empty for none.
// Counts are "1" (the thing counted goes to the long name, see CountedIn); lengths
// without a cell size are map units, which UDUNITS does not know, and have none; a
// calendar year is no duration, and has none.
std::string UnitsOf(TColumnUnit unit, const TRangeSettings& settings) {
  switch (unit) {
    case TColumnUnit::kPatches:
    case TColumnUnit::kIndividuals:
    case TColumnUnit::kTimeSteps:
    case TColumnUnit::kCells:
    case TColumnUnit::kShare:
      return "1";
    case TColumnUnit::kLength:
      return settings.scaled ? settings.UnitName() : "";
    case TColumnUnit::kArea:
      return settings.scaled ? std::string(settings.UnitName()) + "2" : "";
    case TColumnUnit::kSpeed:
      return settings.scaled ? std::string(settings.UnitName()) + " year-1" : "";
    case TColumnUnit::kDegrees:
      return "degree";
    case TColumnUnit::kYears:
      return "year";
    default:
      return "";
  }
}

// What a column of `unit` counts or measures where its units cannot say it, for the end
// of its long name (" (individuals)"); empty otherwise.
std::string CountedIn(TColumnUnit unit, const TRangeSettings& settings) {
  switch (unit) {
    case TColumnUnit::kPatches:
      return " (patches)";
    case TColumnUnit::kIndividuals:
      return " (individuals)";
    case TColumnUnit::kTimeSteps:
      return " (time steps)";
    case TColumnUnit::kCells:
      return " (grid cells)";
    case TColumnUnit::kYear:
      return " (calendar year)";
    case TColumnUnit::kLength:
      return settings.scaled ? "" : " (map units)";
    case TColumnUnit::kArea:
      return settings.scaled ? "" : " (map units squared)";
    case TColumnUnit::kSpeed:
      return settings.scaled ? "" : " (map units a year)";
    default:
      return "";
  }
}

// Serialises every use of the NetCDF library, which is not safe across threads.
TMutex& NetcdfLock() {
  static TMutex lock;
  return lock;
}

// Points every descriptor of this process that is open on the file at `path` at
// /dev/null. A study that failed (a full disk, most often) is abandoned this way before
// its handles close: the libraries flush their caches when they close a file, and a
// flush that fails leaves the file open in HDF5, whose exit handler then crashes on it.
// Its writes going nowhere, every close succeeds; the temporary file is then removed.
void Abandon(const std::string& path) {
#ifdef __linux__
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return;
  const int nowhere = ::memfd_create("abandoned study", MFD_CLOEXEC);
  if (nowhere < 0) return;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
      const int descriptor = std::atoi(entry->d_name);
      struct stat open {};
      if (entry->d_name[0] == '.' || descriptor == own || descriptor == nowhere ||
          ::fstat(descriptor, &open) != 0 || open.st_dev != file.st_dev ||
          open.st_ino != file.st_ino) {
        continue;
      }
      ::dup3(nowhere, descriptor, O_CLOEXEC);
    }
    ::closedir(folder);
  }
  ::close(nowhere);
#else
  (void)path;
#endif
}

// An open NetCDF file being written. Closes it when destroyed.
class Output {
 public:
  Output(const std::string& path, std::string what) : path_(path), what_(std::move(what)) {
    // No variable of the study keeps a chunk cache of the library's default size: each is
    // written a whole chunk at a time, and sets its own.
    size_t size = 0, elements = 0;
    float preemption = 0;
    nc_get_chunk_cache(&size, &elements, &preemption);
    nc_set_chunk_cache(0, elements, preemption);
    const int created = nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id_);
    nc_set_chunk_cache(size, elements, preemption);
    Check(created, "creating it");
    open_ = true;
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (!open_) return;
    Abandon(path_);  // a study that failed: see Abandon
    nc_close(id_);
  }

  bool Open() const { return open_; }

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
      if (type != NC_STRING) Check(nc_def_var_deflate(id_, variable, 1, 1, kDeflateLevel), doing);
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
    Check(nc_put_vara_schar(id_, variable, start.data(), count.data(), values), "writing " + name);
  }

  void Strings(int variable, size_t start, const std::vector<std::string>& values,
               const std::string& name) {
    Strings(variable, {start}, {values.size()}, values, name);
  }

  // `values` in the order of the variable's dimensions, the last fastest.
  void Strings(int variable, const std::vector<size_t>& start, const std::vector<size_t>& count,
               const std::vector<std::string>& values, const std::string& name) {
    if (values.empty()) return;
    std::vector<const char*> pointers;
    for (const std::string& value : values) pointers.push_back(value.c_str());
    Check(nc_put_vara_string(id_, variable, start.data(), count.data(), pointers.data()),
          "writing " + name);
  }

  void EndDefinitions() { Check(nc_enddef(id_), "ending its definitions"); }

  // Closes the file. Its data are flushed first, so that a flush that fails leaves the
  // file open for the destructor to abandon.
  void Close() {
    Check(nc_sync(id_), "closing it");
    open_ = false;
    Check(nc_close(id_), "closing it");
  }

  int Id() const { return id_; }

 private:
  std::string path_;
  std::string what_;
  int id_ = 0;
  bool open_ = false;
};

#ifdef TERNWICK_HAVE_HDF5_CHUNKS
// The population variables' datasets, opened through HDF5 beside the NetCDF library's own
// handle of the same file, to store the chunks the reading threads encoded. Closes them
// when destroyed, which must come before the NetCDF file is closed.
class RawChunks {
 public:
  // Opens the datasets `names` of the file at `path`, each chunked as `chunk`. Ready() is
  // false when the file or a dataset does not open or is not stored as EncodeChunks
  // encodes: little-endian doubles, shuffled, then zlib at kDeflateLevel.
  RawChunks(const std::string& path, const char* const names[], size_t count,
            const std::vector<hsize_t>& chunk) {
    H5Eget_auto2(H5E_DEFAULT, &handler_, &data_);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures are answered, not printed
    file_ = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ready_ = file_ >= 0 && H5Tequal(H5T_NATIVE_DOUBLE, H5T_IEEE_F64LE) > 0;
    if (ready_) {
      // The file's metadata (the index of every chunk) is cached within a few megabytes,
      // however many files the study holds.
      H5AC_cache_config_t config{};
      config.version = H5AC__CURR_CACHE_CONFIG_VERSION;
      if (H5Fget_mdc_config(file_, &config) >= 0) {
        config.set_initial_size = true;
        config.initial_size = size_t{1} << 20;
        config.min_size = size_t{1} << 20;
        config.max_size = size_t{4} << 20;
        H5Fset_mdc_config(file_, &config);
      }
    }
    for (size_t k = 0; k < count && ready_; ++k) {
      const hid_t dataset = H5Dopen2(file_, names[k], H5P_DEFAULT);
      if (dataset < 0) {
        ready_ = false;
        break;
      }
      datasets_.push_back(dataset);
      ready_ = Stored(dataset, chunk);
    }
  }
  RawChunks(const RawChunks&) = delete;
  RawChunks& operator=(const RawChunks&) = delete;
  ~RawChunks() {
    for (const hid_t dataset : datasets_) H5Dclose(dataset);
    if (file_ >= 0) H5Fclose(file_);
    H5Eset_auto2(H5E_DEFAULT, handler_, data_);
  }

  bool Ready() const { return ready_; }

  // Flushes the chunks written; false when HDF5 cannot (a full disk).
  bool Flush() const { return file_ < 0 || H5Fflush(file_, H5F_SCOPE_LOCAL) >= 0; }

  // Stores `chunk` as the chunk of file `file` in dataset `k`; false when HDF5 refuses.
  bool Write(size_t k, size_t file, const std::vector<unsigned char>& chunk) {
    const hsize_t offset[3] = {file, 0, 0};
    return H5Dwrite_chunk(datasets_[k], H5P_DEFAULT, 0, offset, chunk.size(), chunk.data()) >= 0;
  }

 private:
  // Whether `dataset` holds little-endian doubles in chunks of `chunk`, shuffled and then
  // compressed by zlib at kDeflateLevel, and nothing else.
  static bool Stored(hid_t dataset, const std::vector<hsize_t>& chunk) {
    const hid_t type = H5Dget_type(dataset);
    const bool doubles = type >= 0 && H5Tequal(type, H5T_IEEE_F64LE) > 0;
    if (type >= 0) H5Tclose(type);
    const hid_t plist = H5Dget_create_plist(dataset);
    if (plist < 0) return false;
    bool stored = doubles && H5Pget_nfilters(plist) == 2;
    hsize_t sizes[3] = {};
    stored = stored && H5Pget_chunk(plist, 3, sizes) == 3 &&
             std::vector<hsize_t>(sizes, sizes + 3) == chunk;
    for (unsigned k = 0; k < 2 && stored; ++k) {
      unsigned flags = 0;
      size_t count = 4;
      unsigned values[4] = {};
      char name[64] = {};
      unsigned config = 0;
      const H5Z_filter_t filter =
          H5Pget_filter2(plist, k, &flags, &count, values, sizeof name, name, &config);
      stored = k == 0 ? filter == H5Z_FILTER_SHUFFLE
                      : filter == H5Z_FILTER_DEFLATE && count >= 1 &&
                            values[0] == static_cast<unsigned>(kDeflateLevel);
    }
    H5Pclose(plist);
    return stored;
  }

  hid_t file_ = -1;
  std::vector<hid_t> datasets_;
  bool ready_ = false;
  H5E_auto2_t handler_ = nullptr;
  void* data_ = nullptr;
};
#endif

// A variable of the study made from a table's column.
struct Variable {
  std::string name;
  int id = 0;
  nc_type type = NC_DOUBLE;
  size_t column = 0;  // in its table's columns
  size_t along = 1;   // its values a file: years, thresholds, or 1
};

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
  StudyWriter(const StudyWriter&) = delete;
  StudyWriter& operator=(const StudyWriter&) = delete;
  // A study given up before Finish is abandoned before its handles close (see Abandon).
  ~StudyWriter() {
    if (output_ && output_->Open()) Abandon(temporary_);
  }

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
        yearsPerStep_ = file.yearsPerStep;
        Define();
        for (std::pair<size_t, StudyFile>& held : held_) Put(held.first, held.second);
        held_.clear();
      } else if (file.firstYear != firstYear_ || file.years != years_ ||
                 file.yearsPerStep != yearsPerStep_) {
        throw TError(labels_[i] + " covers the years " +
                         Span(file.firstYear, file.years, file.yearsPerStep) + ", but " +
                         labels_[*reference_] + " covers " +
                         Span(firstYear_, years_, yearsPerStep_) +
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
    Flush();
#ifdef TERNWICK_HAVE_HDF5_CHUNKS
    if (raw_ && !raw_->Flush()) {
      output_->Check(NC_EHDFERR, "writing the populations' chunks");
    }
    raw_.reset();
#endif
    output_->Close();
  }

 private:
  // The calendar years of `years` time steps from the reader's year `first`.
  std::string Span(long first, size_t years, long yearsPerStep) const {
    const long start = settings_.startYear;
    const long last = first + static_cast<long>(years) - 1;
    std::string span = std::to_string(start + (first - start) * yearsPerStep) + " to " +
                       std::to_string(start + (last - start) * yearsPerStep);
    if (yearsPerStep != 1) span += " in steps of " + std::to_string(yearsPerStep) + " years";
    return span;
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
        throw TError(differs + ": its patch " + std::to_string(p + 1) + " is '" + file.patches[p] +
                         "', not '" + patches_[p] +
                         "' (the files of a study must share their patches, by name in order)",
                     TError::Kind::kOther, request_.files[i]);
      }
    }
  }

  // The auxiliary coordinates of a variable over `dimensions`: the names of its files and
  // patches, and the time step of its years.
  std::string CoordinatesOf(const std::vector<int>& dimensions) const {
    std::string names;
    for (const int dimension : dimensions) {
      const char* name = dimension == fileDimension_ ? "file_name"
                         : dimension == yearDimension_ ? "time_step"
                         : dimension == patchDimension_ ? "patch_name"
                                                        : nullptr;
      if (name != nullptr) names += (names.empty() ? "" : " ") + std::string(name);
    }
    return names;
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
                                const char* prefix, bool alwaysPrefixed = false) {
    std::vector<Variable> variables;
    for (size_t c = skip; c < columns.size(); ++c) {
      const TTableColumn& column = columns[c];
      if (column.name == "file") continue;
      Variable variable;
      variable.name =
          alwaysPrefixed || names_.count(column.name) > 0 ? prefix + column.name : column.name;
      variable.column = c;
      const bool text = column.kind == TCell::kText;
      variable.type = text ? NC_STRING
                      : column.kind == TCell::kWhole ? NC_INT
                      : column.kind == TCell::kLogical ? NC_BYTE
                                                       : NC_DOUBLE;
      variable.along = dimensions.size() == 2 ? along : 1;
      std::vector<size_t> chunks = {group_};
      if (dimensions.size() == 2) chunks.push_back(std::max<size_t>(along, 1));
      // Written a whole chunk at a time (Gather), so no chunk cache is needed.
      variable.id = output_->Variable(variable.name, variable.type, dimensions, chunks, 0);
      output_->Text(variable.id, "coordinates", CoordinatesOf(dimensions));
      output_->Text(variable.id, "long_name", column.meaning + CountedIn(column.unit, settings_));
      const std::string units = UnitsOf(column.unit, settings_);
      if (!units.empty() && !text) output_->Text(variable.id, "units", units);
      if (column.kind == TCell::kLogical) {
        const signed char flags[2] = {0, 1};
        output_->Check(
            nc_put_att_schar(output_->Id(), variable.id, "flag_values", NC_BYTE, 2, flags),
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
    fileDimension_ = out.Dimension("file", files_);
    yearDimension_ = out.Dimension("year", years_);
    patchDimension_ = out.Dimension("patch", patches_.size());
    thresholds_ = columns_.withRisk ? settings_.thresholds.size() : 0;
    if (columns_.withRisk) thresholdDimension_ = out.Dimension("threshold", thresholds_);
    for (const char* name :
         {"file", "file_name", "year", "time_step", "patch", "patch_name", "threshold", "x", "y"}) {
      names_.insert({name, 0});
    }
    DefineCoordinates();
    DefineVariables();
    DefineGlobals();
    out.EndDefinitions();
    WriteCoordinates();
#ifdef TERNWICK_HAVE_HDF5_CHUNKS
    // The library's buffers reach the file before HDF5 is asked about it beside them.
    out.Check(nc_sync(out.Id()), "flushing its definitions");
    if (years_ > 0 && !patches_.empty()) {
      raw_ = std::make_unique<RawChunks>(temporary_, kBlockVariables, kBlockNumbers,
                                         std::vector<hsize_t>{1, years_, patches_.size()});
    }
#endif
  }

  void DefineCoordinates() {
    Output& out = *output_;
    const int file = fileDimension_, year = yearDimension_, patch = patchDimension_;
    const int threshold = thresholdDimension_;
    // The coordinates: numbers along each dimension, the names of files and patches
    // beside them as auxiliary coordinates (a coordinate variable must be numeric).
    fileVariable_ = out.Variable("file", NC_INT, {file}, {}, 0, false);
    out.Text(fileVariable_, "long_name", "the model file's place in the study, from 1");
    out.Text(fileVariable_, "units", "1");
    fileNameVariable_ =
        out.Variable("file_name", NC_STRING, {file}, {std::min<size_t>(files_, 65536)}, 1 << 20);
    out.Text(fileNameVariable_, "long_name", "the model file, as given");
    yearVariable_ = out.Variable("year", NC_INT, {year}, {}, 0, false);
    // A calendar year, not a duration: no units (UDUNITS reads "year" as 31,556,926 s).
    out.Text(yearVariable_, "long_name",
             "calendar year: the start year plus the years of the time steps before");
    timeStepVariable_ = out.Variable("time_step", NC_INT, {year}, {}, 0, false);
    out.Text(timeStepVariable_, "long_name",
             "the time step, from 1: the state after that many steps of the run (time steps)");
    out.Text(timeStepVariable_, "units", "1");
    patchVariable_ = out.Variable("patch", NC_INT, {patch}, {}, 0, false);
    out.Text(patchVariable_, "long_name", "the patch's place in the study's patch order, from 1");
    out.Text(patchVariable_, "units", "1");
    patchNameVariable_ = out.Variable("patch_name", NC_STRING, {patch}, {}, 0);
    out.Text(patchNameVariable_, "long_name", "the patch's name, as UTF-8");
    if (columns_.withRisk) {
      thresholdVariable_ = out.Variable("threshold", NC_DOUBLE, {threshold}, {}, 0, false);
      out.Text(thresholdVariable_, "long_name",
               "the abundance threshold of the risk curves (individuals)");
      out.Text(thresholdVariable_, "units", "1");
    }
  }

  // The study's variables: the patch blocks, the coordinates of the patches, and the
  // tables' columns.
  void DefineVariables() {
    Output& out = *output_;
    const int file = fileDimension_, year = yearDimension_, patch = patchDimension_;
    const int threshold = thresholdDimension_;
    const size_t thresholds = thresholds_;
    // The patch blocks: a chunk a file, written whole.
    const std::vector<size_t> blockChunks = {1, std::max<size_t>(years_, 1),
                                             std::max<size_t>(patches_.size(), 1)};
    for (size_t k = 0; k < kBlockNumbers; ++k) {
      block_[k] = out.Variable(kBlockVariables[k], NC_DOUBLE, {file, year, patch}, blockChunks, 0);
      out.Text(block_[k], "long_name", std::string(kBlockNames[k]) + " (individuals)");
      out.Text(block_[k], "units", "1");
      out.Text(block_[k], "coordinates", CoordinatesOf({file, year, patch}));
      names_.insert({kBlockVariables[k], 0});
    }
    // The other variables are written a group of files at a time, a group a chunk.
    group_ = FilesPerChunk(std::max({years_, patches_.size(), thresholds}), 256 * 1024);
    const std::vector<size_t> xyChunks = {group_, std::max<size_t>(patches_.size(), 1)};
    const size_t xyCache = 0;
    const std::string length = UnitsOf(TColumnUnit::kLength, settings_);
    const std::string mapUnits = CountedIn(TColumnUnit::kLength, settings_);
    x_ = out.Variable("x", NC_DOUBLE, {file, patch}, xyChunks, xyCache);
    out.Text(x_, "long_name", "the patch's x coordinate" + mapUnits);
    if (!length.empty()) out.Text(x_, "units", length);
    out.Text(x_, "coordinates", CoordinatesOf({file, patch}));
    y_ = out.Variable("y", NC_DOUBLE, {file, patch}, xyChunks, xyCache);
    out.Text(y_, "long_name", "the patch's y coordinate" + mapUnits);
    if (!length.empty()) out.Text(y_, "units", length);
    out.Text(y_, "coordinates", CoordinatesOf({file, patch}));

    // The yearly tables' year and time step are the coordinates'.
    for (const YearlyTable& table : columns_.yearly) {
      yearly_.push_back(Declare(table.columns, 2, {file, year}, years_, table.prefix.c_str(),
                                table.alwaysPrefixed));
    }
    about_ = Declare(columns_.about, 0, {file}, 1, "about_");
    if (columns_.withRisk)
      risk_ = Declare(columns_.risk, 1, {file, threshold}, thresholds, "risk_");
  }

  void DefineGlobals() {
    Output& out = *output_;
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
  }

  void WriteCoordinates() {
    Output& out = *output_;
    const size_t thresholds = thresholds_;
    // The coordinates' values.
    std::vector<int> places(std::max(files_, patches_.size()));
    for (size_t k = 0; k < places.size(); ++k)
      places[k] = IntOf(static_cast<double>(k + 1), "file");
    if (files_ > 0) out.Ints(fileVariable_, {0}, {files_}, places.data(), "file");
    if (!patches_.empty()) out.Ints(patchVariable_, {0}, {patches_.size()}, places.data(), "patch");
    for (size_t start = 0; start < labels_.size(); start += 4096) {
      const size_t end = std::min(labels_.size(), start + 4096);
      out.Strings(fileNameVariable_, start,
                  std::vector<std::string>(labels_.begin() + static_cast<long>(start),
                                           labels_.begin() + static_cast<long>(end)),
                  "file");
    }
    if (years_ > 0) {
      std::vector<int> years(years_), steps(years_);
      const long start = settings_.startYear;
      for (size_t k = 0; k < years_; ++k) {
        const long step = firstYear_ - start + static_cast<long>(k);  // from 0
        years[k] = IntOf(static_cast<double>(start) +
                             static_cast<double>(step) * static_cast<double>(yearsPerStep_),
                         "year");
        steps[k] = IntOf(static_cast<double>(step + 1), "time_step");
      }
      out.Ints(yearVariable_, {0}, {years_}, years.data(), "year");
      out.Ints(timeStepVariable_, {0}, {years_}, steps.data(), "time_step");
    }
    out.Strings(patchNameVariable_, 0, patches_, "patch_name");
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

  // The small variables of a group of files (a chunk along `file`), gathered so that
  // each is written once a group.
  struct Gathered {
    size_t first = 0;                        // the group's first file
    size_t count = 0;                        // its files so far
    std::vector<double> x, y;                // [file * patches + patch]
    std::vector<std::vector<double> > risk;  // [variable][file * along + k]
    // Per table of one row a time step, per variable: [file * years + k].
    std::vector<std::vector<std::vector<double> > > yearly;
    std::vector<std::vector<std::vector<std::string> > > yearlyTexts;
    std::vector<std::vector<double> > aboutNumbers;  // [variable][file]
    std::vector<std::vector<std::string> > aboutTexts;
  };

  // Writes file `i`: its populations at once, the rest into the group, written when full.
  void Put(size_t i, const StudyFile& file) {
    Output& out = *output_;
    const size_t patches = patches_.size();
    if (file.hasYears && patches > 0) {
      for (size_t k = 0; k < kBlockNumbers; ++k) {
        if (!file.chunk[k].empty()) {
#ifdef TERNWICK_HAVE_HDF5_CHUNKS
          if (raw_ && raw_->Ready() && raw_->Write(k, i, file.chunk[k])) continue;
#endif
          out.Doubles(block_[k], {i, 0, 0}, {1, years_, patches},
                      DecodeChunk(file.chunk[k], years_ * patches).data(), kBlockVariables[k]);
        } else {
          out.Doubles(block_[k], {i, 0, 0}, {1, years_, patches},
                      Filled(file.block[k].data(), file.block[k].size()).data(),
                      kBlockVariables[k]);
        }
      }
    }
    Gathered& g = gathered_;
    if (g.count == 0) {
      const double missing = std::numeric_limits<double>::quiet_NaN();
      g.first = i;
      g.x.assign(group_ * patches, missing);
      g.y.assign(group_ * patches, missing);
      auto fresh = [&](const std::vector<Variable>& variables,
                       std::vector<std::vector<double> >& values) {
        values.resize(variables.size());
        for (size_t v = 0; v < variables.size(); ++v) {
          values[v].assign(group_ * variables[v].along, missing);
        }
      };
      g.yearly.resize(yearly_.size());
      g.yearlyTexts.resize(yearly_.size());
      for (size_t t = 0; t < yearly_.size(); ++t) {
        fresh(yearly_[t], g.yearly[t]);
        g.yearlyTexts[t].assign(yearly_[t].size(), {});
        for (size_t v = 0; v < yearly_[t].size(); ++v) {
          if (yearly_[t][v].type == NC_STRING) g.yearlyTexts[t][v].assign(group_ * years_, "");
        }
      }
      fresh(risk_, g.risk);
      fresh(about_, g.aboutNumbers);
      g.aboutTexts.assign(about_.size(), std::vector<std::string>(group_));
    }
    const size_t at = i - g.first;
    std::copy(file.x.begin(), file.x.end(), g.x.begin() + static_cast<long>(at * patches));
    std::copy(file.y.begin(), file.y.end(), g.y.begin() + static_cast<long>(at * patches));
    if (file.hasYears) {
      for (size_t t = 0; t < yearly_.size() && t < file.yearly.size(); ++t) {
        for (size_t v = 0; v < yearly_[t].size(); ++v) {
          const size_t column = yearly_[t][v].column;
          const std::vector<double>& values = file.yearly[t][column];
          std::copy(values.begin(), values.end(),
                    g.yearly[t][v].begin() + static_cast<long>(at * years_));
          const std::vector<std::string>& texts = file.yearlyTexts[t][column];
          if (yearly_[t][v].type == NC_STRING && !texts.empty()) {
            std::copy(texts.begin(), texts.end(),
                      g.yearlyTexts[t][v].begin() + static_cast<long>(at * years_));
          }
        }
      }
    }
    for (size_t v = 0; v < about_.size(); ++v) {
      const size_t column = about_[v].column;
      if (column >= file.aboutNumbers.size()) continue;
      g.aboutNumbers[v][at] = file.aboutNumbers[column];
      g.aboutTexts[v][at] = file.aboutTexts[column];
    }
    for (size_t v = 0; v < risk_.size(); ++v) {
      const size_t column = risk_[v].column;
      if (column >= file.risk.size()) continue;
      const std::vector<double>& values = file.risk[column];
      std::copy(values.begin(), values.end(),
                g.risk[v].begin() + static_cast<long>(at * risk_[v].along));
    }
    if (++g.count == group_) Flush();
  }

  // Writes the group gathered so far.
  void Flush() {
    Gathered& g = gathered_;
    if (g.count == 0) return;
    Output& out = *output_;
    const size_t patches = patches_.size();
    if (patches > 0) {
      out.Doubles(x_, {g.first, 0}, {g.count, patches},
                  Filled(g.x.data(), g.count * patches).data(), "x");
      out.Doubles(y_, {g.first, 0}, {g.count, patches},
                  Filled(g.y.data(), g.count * patches).data(), "y");
    }
    auto write = [&](const std::vector<Variable>& variables,
                     const std::vector<std::vector<double> >& values, bool oneDimension) {
      for (size_t v = 0; v < variables.size(); ++v) {
        const Variable& variable = variables[v];
        if (variable.type == NC_STRING || variable.along == 0) continue;
        std::vector<size_t> first = {g.first};
        std::vector<size_t> size = {g.count};
        if (!oneDimension) {
          first.push_back(0);
          size.push_back(variable.along);
        }
        WriteNumbers(variable, first, size, values[v].data(), g.count * variable.along);
      }
    };
    if (years_ > 0) {
      for (size_t t = 0; t < yearly_.size(); ++t) {
        write(yearly_[t], g.yearly[t], false);
        for (size_t v = 0; v < yearly_[t].size(); ++v) {
          const Variable& variable = yearly_[t][v];
          if (variable.type != NC_STRING) continue;
          g.yearlyTexts[t][v].resize(g.count * years_);
          out.Strings(variable.id, {g.first, 0}, {g.count, years_}, g.yearlyTexts[t][v],
                      variable.name);
        }
      }
    }
    write(risk_, g.risk, false);
    write(about_, g.aboutNumbers, true);
    for (size_t v = 0; v < about_.size(); ++v) {
      if (about_[v].type != NC_STRING) continue;
      g.aboutTexts[v].resize(g.count);
      out.Strings(about_[v].id, g.first, g.aboutTexts[v], about_[v].name);
    }
    g = Gathered();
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
  std::vector<std::pair<size_t, StudyFile> > held_;
  std::unordered_map<std::string, int> names_;  // the variables' names so far
  int fileVariable_ = 0, yearVariable_ = 0, patchVariable_ = 0, thresholdVariable_ = 0;
  int fileNameVariable_ = 0, patchNameVariable_ = 0, timeStepVariable_ = 0;
  int fileDimension_ = -1, yearDimension_ = -1, patchDimension_ = -1, thresholdDimension_ = 0;
  size_t thresholds_ = 0;  // the length of `threshold`, 0 without thresholds
  long yearsPerStep_ = 1;
  int block_[kBlockNumbers] = {};
  int x_ = 0, y_ = 0;
  std::vector<std::vector<Variable> > yearly_;  // per table of StudyColumns::yearly
  std::vector<Variable> about_, risk_;
  size_t group_ = 1;  // files a chunk of the variables other than the populations
  Gathered gathered_;
#ifdef TERNWICK_HAVE_HDF5_CHUNKS
  std::unique_ptr<RawChunks> raw_;  // closed before output_ (declared after it)
#endif
};

// Reads the study back: its dimensions must be those written.
void CheckWritten(const std::string& temporary, const std::string& what, size_t files,
                  const std::string& out) {
  int id = 0;
  int status = nc_open(temporary.c_str(), NC_NOWRITE, &id);
  if (status != NC_NOERR) {
    throw TFileError(
        "Cannot write " + what + ": it does not read back (" + nc_strerror(status) + ")", out);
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
  const size_t threads = std::min(count, request.jobs == 0 ? TWorkers::Default() : request.jobs);
  bool stopped = false;
  const std::string what = "study " + request.out;
  TLock lock(NetcdfLock());
  try {
    TAtomicFile::Make(
        request.out, what,
        [&](const std::string& temporary) {
          StudyWriter writer(settings, request, columns, temporary);
          stopped = TFileRun::Run<StudyFile>(
              count, threads,
              [&](size_t i, const std::atomic<bool>& cancel) {
                return ReadFile(request.files[i], settings, columns, cancel);
              },
              [&](size_t i, StudyFile& file) {
                notes << file.notes;
                const TFileFailure& failure = file.failure;
                if (failure.failed) {
                  throw TError(failure.error, failure.kind, request.files[i], failure.line);
                }
                writer.Take(i, std::move(file));
                return true;
              },
              poll);
          if (stopped) throw TCancelledError("The study was interrupted");
          writer.Finish();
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
