#pragma once

#include <string>
#include <vector>

namespace ternwick {

// One edit of a model file, parsed from its text:
//   SETTING=V                                        (an editable setting line:
//                                                     replications, duration, ...;
//                                                     TSettingLines)
//   quasi_extinction_threshold=V, explosion_threshold=V, crossing_step=V
//                                                    (the "(pop mgmnt)" block)
//   FIELD[PATCHES]=V                                 (a field of the patch list; the
//                                                     fields stage_matrix and sd_matrix
//                                                     are patch_stage_matrix and
//                                                     patch_sd_matrix)
//   stage_matrix[M](ROW,COL)=V, sd_matrix[M](ROW,COL)=V
//   dispersal_a, dispersal_b, dispersal_c, dispersal_dmax (the distance function's
//   parameters), dispersal_matrix(ROW,COL)=V (a row the file holds);
//   correlation_a, correlation_b, correlation_c, correlation_matrix(ROW,COL)=V
// PATCHES is *, an index, a range 3-10, a patch's name in double quotes ("Frog A"), or
// a comma list of these. "*=F" in place of "=V" multiplies the current value by F.
struct TModelEdit {
  enum class TTarget {
    kSetting,
    kThreshold,
    kPatchField,
    kStageMatrix,
    kSdMatrix,
    kDispersal,    // the "Migration" block: its function's parameters or a matrix element
    kCorrelation,  // the "Correlation" block, alike
  };

  std::string text;  // the edit as given, for messages
  TTarget target = TTarget::kSetting;
  std::string name;  // the setting, threshold or patch field ("replications", "rmax")
  size_t field = 0;  // kPatchField: the field's place in a patch line, from 0
  // kPatchField: the patches, as indexes (from 1) and ranges, and names.
  bool allPatches = false;
  std::vector<std::pair<long, long>> ranges;
  std::vector<std::string> patchNames;
  // kStageMatrix, kSdMatrix: the matrix, row and column, from 1. kDispersal,
  // kCorrelation: row 0 is the function's line, whose column is the parameter (from 1);
  // a row from 1 is the matrix's.
  long matrix = 0;
  long row = 0;
  long column = 0;
  bool multiply = false;  // "*=": the value is a factor
  std::string value;      // as given, spaces around it removed

  // Parses `text`. Throws TArgumentError naming the edit for a text of no known form.
  static TModelEdit Parse(const std::string& text);
};

}  // namespace ternwick
