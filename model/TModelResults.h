#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/TDemography.h"
#include "model/TSummaryTools.h"

namespace ternwick {

// What a model file's results hold besides each patch's yearly statistics: the run as
// the file names it, the total and occupancy series, local occupancy and the
// replications' extremes. Filled by TMPParser when asked for; parts that the file does
// not hold stay empty, and a number it does not give is NaN.
class TModelResults {
 public:
  // Mean, sd, minimum and maximum across replications, one entry per time step (or,
  // for local occupancy, per patch in patch-list order).
  struct Series {
    std::vector<double> mean;
    std::vector<double> sd;
    std::vector<double> min;
    std::vector<double> max;

    size_t Size() const { return mean.size(); }
    void Add(double meanValue, double sdValue, double minValue, double maxValue);
  };

  // Texts exactly as the file writes them: the format version ("6.0", from the first
  // line), the title (the second line), the date and time of the run (after
  // "Simulation results") and the number of replications (before "replications").
  std::string version;
  std::string title;
  std::string simulatedAt;
  std::string replications;

  long timeSteps = 0;     // lines of the "Pop. ALL" block; 0 without results
  Series total;           // "Pop. ALL": the file's own total abundance
  Series occupancy;       // "Occupancy": the number of occupied populations
  Series localOccupancy;  // "Local Occupancy": per population

  // "Min.  Max.  Ter.": per replication the minimum, maximum and terminal total
  // abundance. Each column is sorted on its own in the file, so one line does not
  // belong to one replication.
  std::vector<double> minimum;
  std::vector<double> maximum;
  std::vector<double> terminal;

  // The three lines after the management actions of "(pop mgmnt)": the thresholds of
  // quasi-extinction and explosion, and the step in time steps of "Time to cross"; NaN
  // and 0 when the file has no such block.
  double quasiExtinctionThreshold = std::numeric_limits<double>::quiet_NaN();
  double explosionThreshold = std::numeric_limits<double>::quiet_NaN();
  long crossingStep = 0;
  // "Time to cross": per line (per `crossingStep` time steps) the number of replications
  // whose total abundance first fell below the quasi-extinction threshold, and first rose
  // above the explosion threshold, in those time steps.
  std::vector<double> extinctionCrossings;
  std::vector<double> explosionCrossings;
  // "LocExtDur": the duration of local extinction, per population in patch-list order.
  Series localExtinctionDuration;
  // "Final stage abundances": each stage's abundance in each patch at the last time step,
  // patch by patch in patch-list order and stage by stage within a patch (entry
  // p * stages + s); empty when the file has no such section.
  Series finalStages;
  // "Harvest": its first line, the run's total harvest (mean, sd, minimum and maximum);
  // empty when the file has none. Then the yearly lines that the count after it ("N t")
  // announces: each one's time step, as written, and that step's harvest.
  Series harvest;
  std::vector<double> harvestSteps;
  Series harvestByStep;
  // "RiskOfLowHarvest": one whole number a replication, as written.
  std::vector<double> lowHarvest;
  // "Average stage abundances": `patches` blocks (patch 1 first; the program writes at
  // most 100) of `steps` lines of one mean abundance a stage. `mean` holds them in the
  // order of the file: entry (q * steps + m) * stages + s. Which time steps the lines stand
  // for is TModelResults::StageAverageStep's rule; the numbers are kept as written.
  struct StageAverages {
    long patches = 0;
    long steps = 0;
    std::vector<double> mean;
  } stageAverages;
  // The sum of the initial abundance (the 4th field of a patch line) over the patches
  // included in the total (14th field TRUE); NaN outside the program's layout, or when
  // an included patch's field is not a number.
  double initialAbundance = std::numeric_limits<double>::quiet_NaN();

  // The inputs as the file writes them: the patch list's lines in patch-list order, and
  // in the program's layout the setting lines 7 to 44.
  std::vector<std::string> patchLines;
  std::vector<std::string> settingLines;
  // In the program's layout, the lines of the dispersal and correlation blocks after
  // their "Migration" and "Correlation" lines, as written: a TRUE or FALSE line, the
  // function's parameters (a,b,c,Dmax and a,b,c), then the matrix rows the file holds.
  std::vector<std::string> migrationLines;
  std::vector<std::string> correlationLines;
  // In the program's layout, the stage matrices, the stages and their initial abundance.
  TDemography demography;

  // The fault that stopped a reading that was asked to keep what it read so far (the
  // status table); empty when the file read to its end.
  std::string fault;

  // The file is in the modelling program's own layout (its first line says so).
  bool layout = false;
  // The file began with a UTF-8 byte-order mark, which the reader skipped.
  bool byteOrderMark = false;

  // Set before a file is read: false leaves out each patch's sd, minimum and maximum
  // (about 13 bytes a value) and keeps the rest of the results.
  bool withPatchStatistics = true;

  // Setting line `line` (7 to 44) without the spaces around it; empty when the file has
  // none. A view into settingLines.
  std::string_view Setting(size_t line) const;

  // The time step (from 1, as the lines of "Pop. ALL" count them) of line `line` (from 0)
  // of each block of "Average stage abundances": every step when the blocks have a line
  // for each of the `timeSteps`, and steps 2, 4, 6, ... when a run of more than 50 steps
  // has half as many lines (rounded down), as the program writes them. 0 for any other
  // count of lines, whose steps are not known.
  long StageAverageStep(long line) const;

  // The replication count of the results header as a number; 0 when there is none.
  long ReplicationCount() const;

  // The expected minimum abundance: the mean of `minimum`; NaN when it is empty.
  double ExpectedMinimumAbundance() const { return TSummaryTools::Mean(minimum); }
  // Its sample standard deviation (n - 1); NaN for fewer than two replications.
  double SdOfMinimumAbundance() const;
  double MeanMaximumAbundance() const { return TSummaryTools::Mean(maximum); }
  double MeanTerminalAbundance() const { return TSummaryTools::Mean(terminal); }

  // The date and time of the run in ISO 8601 without a zone ("2013-06-19T08:44:31"),
  // read from `simulatedAt` as the modelling program writes it: month/day/year, then
  // hours, minutes and optional seconds, optionally on a 12-hour clock with AM or PM.
  // Empty when the text is not a valid date and time in that form.
  std::string SimulatedAtIso() const;
};

}  // namespace ternwick
