#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/TDemography.h"

namespace ternwick {

// Reads the stage block of a file in the program's layout, line by line, from the line
// after the patch list to the "(pop mgmnt)" line. The block opens with the line
// "N type(s) of stage matrix"; its parts are then read by position, their sizes set by
// the number of stages (line 10's first word), the number of patches and the counts of
// stage and sd matrices. Lines before that line (the dispersal and correlation matrices)
// are passed over. Every count that does not fit, a word that is not a number where one
// belongs, and a block that does not end right before the "(pop mgmnt)" line is a
// std::runtime_error naming the file and the line.
class TStageBlockReader {
 public:
  // `source` names the file in messages ("" for a stream).
  explicit TStageBlockReader(const std::string& source) : source_(source) {}
  TStageBlockReader(const TStageBlockReader&) = delete;
  TStageBlockReader& operator=(const TStageBlockReader&) = delete;

  // Line 10 of the file, which starts with the number of stages.
  void StageCountLine(std::string_view line) { stageCountLine_ = std::string(line); }

  // The patch list has closed with `patches` patches.
  void PatchListClosed(size_t patches) { patches_ = patches; }

  // The next line, numbered `number`, before the "(pop mgmnt)" line.
  void Line(std::string_view line, long number);

  // Whether the "N type(s) of stage matrix" line has been met.
  bool Open() const { return open_; }

  // The "(pop mgmnt)" line stands at `number`: the block must be complete. Returns the
  // demography read.
  TDemography End(long number);

 private:
  // One line of the block as it is expected.
  struct Step {
    enum Kind { kText, kNumber, kRow, kLogical, kSdCount, kConstraints } kind;
    std::string what;                      // for messages: "row 2 of stage matrix 1"
    std::string* text = nullptr;           // kText
    double* number = nullptr;              // kNumber
    std::vector<double>* row = nullptr;    // kRow: gains the line's numbers
    bool* flag = nullptr;                  // kLogical
  };

  void Open(std::string_view line, long number);
  void Take(const Step& step, std::string_view line, long number);
  void PlanStageMatrices(size_t count);
  void PlanTheRest(size_t sdCount);
  void PlanRows(size_t rows, std::vector<double>* into, const std::string& what);
  std::string Where(long number) const;

  const std::string& source_;
  std::string stageCountLine_;
  size_t patches_ = 0;
  bool open_ = false;  // the "type(s) of stage matrix" line was met
  TDemography demography_;
  std::vector<Step> steps_;
  size_t next_ = 0;  // the next step
};

}  // namespace ternwick
