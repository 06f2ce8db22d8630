#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace ternwick {

// The demography of a model file in the program's layout, from the block between the
// patch list and the "(pop mgmnt)" line: the stage matrices and their sd matrices, the
// constraints, the two catastrophes' effects, each patch's initial abundance by stage, and
// the stages' properties. A matrix is held row by row: element (i, j), from 0, at
// i * stages + j, is the contribution of stage j to stage i at the next time step.
struct TDemography {
  static constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

  // A stage matrix, or an sd matrix (which has only a name and values).
  struct Matrix {
    std::string name;
    double survivalMultiplier = kMissing;
    double fecundityMultiplier = kMissing;
    std::string extra;  // the stage matrix's fourth line, kept as text ("0" as seen)
    std::vector<double> values;
  };

  // One stage's five lines.
  struct Stage {
    std::string name;
    double weight = kMissing;  // its relative weight
    bool exclude = false;
    bool basisForDensityDependence = false;
    double breeding = kMissing;  // the proportion of the stage able to breed
  };

  // The number of stages; 0 when the file holds no stage block (not the program's
  // layout, or no "(pop mgmnt)" line).
  size_t stages = 0;
  std::vector<Matrix> stageMatrices;
  std::vector<Matrix> sdMatrices;
  std::vector<double> constraints;          // stages x stages
  std::vector<double> relativeDispersal;    // one a stage
  std::vector<double> catastrophe1Effects;  // stages x stages, on the vital rates
  std::vector<double> catastrophe1Abundance;  // one a stage
  std::vector<double> catastrophe2Effects;
  std::vector<double> catastrophe2Abundance;
  std::vector<double> initialAbundance;  // patches x stages, in patch-list order
  std::vector<Stage> stageList;

  bool Present() const { return stages > 0; }
};

}  // namespace ternwick
