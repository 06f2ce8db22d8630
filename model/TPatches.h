#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/TPatch.h"
#include "model/TPoint.h"

namespace ternwick {

// All habitat patches of one model, keyed by name, with the model's map resolution.
// The collection owns its patches. Names are ordered byte by byte as unsigned bytes,
// a name that is a prefix of another first; every walk and name list follows that order.
// Storage is a sorted array of patches (a few bytes a patch), so that a model of
// millions of patches stays small; AddPatches fills it in one sort.
class TPatches {
 public:
  TPatches() = default;
  TPatches(const TPatches&) = delete;
  TPatches& operator=(const TPatches&) = delete;

  // Adopts `patch` and stores it under its name. A different patch already stored under
  // that name is destroyed and replaced; the very patch stored again changes nothing. A
  // null patch is ignored.
  void AddPatch(TPatch* patch);
  void AddPatch(std::unique_ptr<TPatch> patch) { AddPatch(patch.release()); }

  // Adopts every patch of `patches`, as AddPatch would one after the other (a later
  // patch of the same name replaces an earlier one), in O(n log n) for n patches. Null
  // entries are ignored.
  void AddPatches(std::vector<std::unique_ptr<TPatch>> patches);

  // The patch stored under `name`, borrowed; read-only through a const collection.
  // Throws std::runtime_error("Patch does not exist") when there is none; names are
  // compared exactly.
  TPatch* GetPatch(const std::string& name);
  const TPatch* GetPatch(const std::string& name) const;

  // Every name, in name order.
  std::vector<std::string> GetNames() const;

  long GetNumPatches() const { return static_cast<long>(sorted_.size() + recent_.size()); }

  double GetResolution() const { return resolution_; }
  void SetResolution(double resolution) { resolution_ = resolution; }

  // Each patch's population in `year`, in name order; empty for an empty collection.
  // Throws std::runtime_error("Year does not exist") when any patch lacks the year.
  std::vector<double> GetPatchSizes(long year) const;

  // A new copy of each patch's point, in name order. Caller owns every point.
  std::vector<TPoint*> GetCoordinates() const;

  // True when a patch of exactly this name is stored.
  bool PatchExists(const std::string& name) const;

  // The stored patches in name order, borrowed; read-only through a const collection.
  // For walks that visit every patch.
  std::vector<TPatch*> GetPatchList();
  std::vector<const TPatch*> GetPatchList() const;
  // The stored patches in the order of the file's patch list (by index), borrowed;
  // patches without an index follow, in name order.
  std::vector<const TPatch*> GetPatchListByIndex() const;

  // Calls `visit(const TPatch*)` for every patch in name order, without allocating.
  template <typename Visit>
  void ForEachPatch(Visit visit) const {
    Walk([&visit](TPatch* patch) { visit(static_cast<const TPatch*>(patch)); });
  }

 private:
  // Calls `visit(TPatch*)` for every patch in name order.
  template <typename Visit>
  void Walk(Visit visit) const {
    auto recent = recent_.begin();
    for (const auto& patch : sorted_) {
      for (; recent != recent_.end() && recent->first < patch->GetName(); ++recent) {
        visit(recent->second.get());
      }
      visit(patch.get());
    }
    for (; recent != recent_.end(); ++recent) visit(recent->second.get());
  }

  TPatch* Find(std::string_view name) const;
  void MergeRecent();

  // Patches in name order. Patches added out of order wait in `recent_` (keyed by a
  // view of their own name) until enough of them are merged in at once, so that adding
  // patches in any order stays fast.
  std::vector<std::unique_ptr<TPatch>> sorted_;
  std::map<std::string_view, std::unique_ptr<TPatch>> recent_;
  double resolution_ = 1.0;
};

}  // namespace ternwick
