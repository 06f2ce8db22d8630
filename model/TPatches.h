#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/TPatch.h"
#include "model/TPoint.h"

// All habitat patches of one model, keyed by name, with the model's map resolution.
// The collection owns its patches. Names are ordered byte by byte as unsigned bytes,
// a name that is a prefix of another first; every walk and name list follows that order.
class TPatches {
 public:
  TPatches() = default;
  TPatches(const TPatches&) = delete;
  TPatches& operator=(const TPatches&) = delete;

  // Adopts `patch` and stores it under its name. A different patch already stored under
  // that name is destroyed and replaced. A null patch is ignored.
  void AddPatch(TPatch* patch);

  // The patch stored under `name`, borrowed. Throws std::runtime_error("Patch does not
  // exist") when there is none; names are compared exactly.
  TPatch* GetPatch(const std::string& name) const;

  // Every name, in name order.
  std::vector<std::string> GetNames() const;

  long GetNumPatches() const { return static_cast<long>(patches_.size()); }

  double GetResolution() const { return resolution_; }
  void SetResolution(double resolution) { resolution_ = resolution; }

  // Each patch's population in `year`, in name order; empty for an empty collection.
  // Throws std::runtime_error("Year does not exist") when any patch lacks the year.
  std::vector<double> GetPatchSizes(long year) const;

  // A new copy of each patch's point, in name order. Caller owns every point.
  std::vector<TPoint*> GetCoordinates() const;

  // True when a patch of exactly this name is stored.
  bool PatchExists(const std::string& name) const;

  // The stored patches in name order, borrowed. For walks that visit every patch.
  std::vector<TPatch*> GetPatchList() const;

  // Calls `visit(const TPatch*)` for every patch in name order, without allocating.
  template <typename Visit>
  void ForEachPatch(Visit visit) const {
    for (const auto& entry : patches_) visit(static_cast<const TPatch*>(entry.second.get()));
  }

 private:
  std::map<std::string, std::unique_ptr<TPatch>> patches_;
  double resolution_ = 1.0;
};
