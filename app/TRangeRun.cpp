#include "app/TRangeRun.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/TConsole.h"
#include "app/TTableFormat.h"
#include "model/TNumberTools.h"
#include "pictures/TRangePictures.h"
#include "tables/TFileRun.h"
#include "tables/TMetricTables.h"
#include "tables/TRangeTables.h"
#include "tables/TYearLabels.h"

namespace ternwick {

namespace {

// What reading one file gives: its rows, its notes and its failure.
struct FileOutcome {
  std::string rows;
  bool anyRow = false;
  // Set when the rows can go out while the file is read (one file at a time): called
  // with the rows so far, which it writes and clears.
  std::function<void(FileOutcome&)> drain;
  std::string notes;
  TFileFailure failure;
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
  OutcomeSink(FileOutcome& outcome, const TRangeOptions& options, const TTableFormat& format,
              const std::string& file)
      : outcome_(outcome),
        options_(options),
        format_(format),
        file_(file),
        shown_(options.Shown()) {}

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
  const TRangeOptions& options_;
  const TTableFormat& format_;
  const std::string& file_;
  const TTableDeclaration shown_;
};

// Reads one model file and formats its table. Failures become the outcome's error, so
// that the other files of a run go on.
FileOutcome ProcessFile(const std::string& file, const TRangeOptions& options,
                        const TTableFormat& format,
                        std::function<void(FileOutcome&)> drain = nullptr) {
  FileOutcome outcome;
  outcome.drain = std::move(drain);
  std::ostringstream notes;
  outcome.failure = TFileRun::Guard(file, nullptr, [&] {
    const TRangeSettings& settings = options.settings;
    TModelResults results;
    const bool pictures = !options.svgFile.empty() || !options.htmlFile.empty();
    TLoadRequest load{file, options.table};
    load.withStatistics = pictures;
    const std::unique_ptr<TPatches> patches = TRangeTables::Load(load, settings, notes, &results);
    OutcomeSink sink(outcome, options, format, file);
    if (options.table != TRangeTable::kMetrics) {
      TRangeTables::Rows(file, options.table, patches.get(), results, settings, sink, notes);
    }
    if (options.table == TRangeTable::kMetrics || pictures) {
      const TRangeMetrics metrics =
          TMetricTables::Measure(patches.get(), settings, file, notes, &results);
      const TPictureRequest request = options.Pictures();
      if (pictures) {
        const TTable threat = TRangePictures::ThreatTable(file, patches.get(), results, settings);
        if (!options.svgFile.empty())
          TRangePictures::WritePicture(patches.get(), results, metrics, threat, settings, request);
        if (!options.htmlFile.empty())
          TRangePictures::WriteView(patches.get(), results, metrics, threat, settings, request);
      }
      if (options.table == TRangeTable::kMetrics) {
        std::array<double, 3> speeds;
        const std::vector<TTableColumn> columns =
            TRangeTables::ColumnsOf(TRangeTable::kMetrics, settings);
        TMetricTables::MetricRows({file, patches.get(), results, settings, columns, notes}, metrics,
                                  sink, &speeds);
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
  });
  if (outcome.failure.failed) {
    outcome.rows.clear();
    outcome.across = TAcrossFiles();
    outcome.anyRow = false;
  }
  outcome.notes = notes.str();
  return outcome;
}

// The rows of --across-files: for every key and number column of the table, the files'
// values summarised. The table's key columns lead each row.
std::string AcrossFiles(const TAcrossFiles& across, const TRangeOptions& options, bool& anyRow) {
  TRangeOptions plain = options;
  plain.batch = false;
  plain.file = std::to_string(options.files.size()) + " files";
  const TTableDeclaration source = options.Shown();
  TTableDeclaration summary = TTableCatalog::Of(TRangeTable::kAcrossFiles);
  summary.columns = TRangeTables::AcrossFilesColumns(source);
  TTableFormat format(plain, summary);
  // Formats each row as it comes.
  class Rows : public TRowSink {
   public:
    Rows(TTableFormat& format, bool& any) : format_(format), any_(any) {}
    void Row(const std::vector<TCell>& cells) override {
      format_.Row(text, "", cells);
      any_ = true;
    }
    std::string text;

   private:
    TTableFormat& format_;
    bool& any_;
  } rows(format, anyRow);
  TRangeTables::AcrossFilesRows(source, across, rows);
  if (format.Json() && !rows.text.empty()) rows.text.erase(0, 1);
  return format.Header("") + rows.text + format.Footer(anyRow);
}

// A progress line on a terminal: files done, the total and an estimate of the time left.
class Progress {
 public:
  Progress(std::ostream& err, const TRangeOptions& options)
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

// Writes a run's table: the header before the first rows, each file's rows as they come,
// the end after the last.
class RunOutput {
 public:
  RunOutput(std::ostream& out, const TRangeOptions& options, const TTableFormat& format)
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
  const TRangeOptions& options_;
  const TTableFormat& format_;
  bool headerWritten_ = false;
  bool anyRow_ = false;
};

}  // namespace

int TRangeRun::Run(const TRangeOptions& options, std::ostream& out, std::ostream& err) {
  const TTableFormat format = TTableFormat::For(options);
  const size_t count = options.files.size();
  // More than one job: the files read ahead on workers. One: each on this thread in turn,
  // its rows going out while it is read.
  const size_t jobs = std::min(count, static_cast<size_t>(options.jobs));
  RunOutput output(out, options, format);
  Progress progress(err, options);
  bool failed = false;
  TAcrossFiles across;
  std::function<void(FileOutcome&)> drain;
  if (jobs <= 1 && !options.acrossFiles)
    drain = [&output](FileOutcome& rows) { output.Emit(rows); };
  TFileRun::Run<FileOutcome>(
      count, jobs > 1 ? jobs : 0,
      [&](size_t i, const std::atomic<bool>&) {
        return ProcessFile(options.files[i], options, format, drain);
      },
      [&](size_t i, FileOutcome& outcome) {
        progress.Done(i + 1);
        const TFileFailure& failure = outcome.failure;
        if (!outcome.notes.empty() || failure.failed) {
          progress.Clear();
          err << outcome.notes;
          if (failure.failed) err << failure.error << "\n";
          err.flush();
        }
        if (failure.failed) {
          failed = true;
          return !options.failFast;
        }
        if (options.acrossFiles) {
          across.Merge(outcome.across);
        } else {
          output.Emit(outcome);
        }
        return true;
      });
  progress.Clear();
  if (!options.acrossFiles) {
    output.Finish();
  } else if (!across.Empty() || !failed) {
    bool anySummary = false;
    TConsole::WriteAndFlush(out, AcrossFiles(across, options, anySummary));
  }
  return failed ? 1 : 0;
}

}  // namespace ternwick
