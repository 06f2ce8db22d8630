#include "model/TPatches.h"

#include <stdexcept>

void TPatches::AddPatch(TPatch* patch) {
  if (patch == nullptr) return;
  std::unique_ptr<TPatch> adopted(patch);
  std::unique_ptr<TPatch>& slot = patches_[patch->GetName()];
  if (slot.get() == patch) {
    adopted.release();  // already owned by the slot
    return;
  }
  slot = std::move(adopted);
}

TPatch* TPatches::GetPatch(const std::string& name) const {
  const auto it = patches_.find(name);
  if (it == patches_.end()) throw std::runtime_error("Patch does not exist");
  return it->second.get();
}

std::vector<std::string> TPatches::GetNames() const {
  std::vector<std::string> names;
  names.reserve(patches_.size());
  for (const auto& entry : patches_) names.push_back(entry.first);
  return names;
}

std::vector<TPatch*> TPatches::GetPatchList() const {
  std::vector<TPatch*> list;
  list.reserve(patches_.size());
  for (const auto& entry : patches_) list.push_back(entry.second.get());
  return list;
}

std::vector<double> TPatches::GetPatchSizes(long year) const {
  std::vector<double> sizes;
  sizes.reserve(patches_.size());
  for (const auto& entry : patches_) sizes.push_back(entry.second->GetYear(year));
  return sizes;
}

std::vector<TPoint*> TPatches::GetCoordinates() const {
  std::vector<std::unique_ptr<TPoint>> owned;
  owned.reserve(patches_.size());
  for (const auto& entry : patches_) owned.emplace_back(entry.second->GetPoint()->Clone());
  return TPoint::ReleaseAll(std::move(owned));
}

bool TPatches::PatchExists(const std::string& name) const {
  return patches_.find(name) != patches_.end();
}
