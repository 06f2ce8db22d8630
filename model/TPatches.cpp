/*
 * Keeps patches in two stores, the array sorted_ and the map recent_, and presents them as one
 * collection in name order. AddPatch appends or replaces in sorted_ where it can and otherwise
 * puts the patch in recent_, which MergeRecent folds into the array once it has grown enough.
 * AddPatches sorts a whole batch and merges it in one pass. A name may be in only one of the
 * stores, because counts and walks add the two together. Each key of recent_ views its patch's own
 * name, so a patch must outlive its entry.
 */
#include "model/TPatches.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "model/TOwnership.h"

namespace ternwick {

namespace {

// Reads through both pointers, so null entries must be gone before any sort or search that uses
// it.
bool NameLess(const std::unique_ptr<TPatch>& a, const std::unique_ptr<TPatch>& b) {
  return a->GetName() < b->GetName();
}

}  // namespace

// Searches the array by bisection, then the map. As a name is in one store only, the order of the
// two searches does not change the result.
TPatch* TPatches::Find(std::string_view name) const {
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                                   [](const std::unique_ptr<TPatch>& patch, std::string_view key) {
                                     return patch->GetName() < key;
                                   });
  // lower_bound gives the first patch whose name is not less than the key, which may be a later
  // name, so equality is tested too.
  if (it != sorted_.end() && (*it)->GetName() == name) return it->get();
  const auto recent = recent_.find(name);
  return recent == recent_.end() ? nullptr : recent->second.get();
}

void TPatches::AddPatch(TPatch* patch) {
  if (patch == nullptr) return;
  std::unique_ptr<TPatch> adopted(patch);
  const std::string& name = patch->GetName();
  // Patches that arrive in name order take this path: each is appended without a search of the
  // array or a merge.
  if (sorted_.empty() || sorted_.back()->GetName() < name) {
    if (recent_.count(name) == 0) {
      sorted_.push_back(std::move(adopted));
      return;
    }
  }
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), adopted, NameLess);
  if (it != sorted_.end() && (*it)->GetName() == name) {
    // The names are equal, so replacing the patch in its slot keeps the array sorted.
    TOwnership::Replace(*it, std::move(adopted));
    return;
  }
  const auto recent = recent_.find(name);
  if (recent != recent_.end()) {
    if (recent->second.get() == patch) {
      adopted.release();  // already owned here
    } else {
      // The key views the old patch's name: replace the entry, not only its value.
      recent_.erase(recent);
      recent_.emplace(std::string_view(patch->GetName()), std::move(adopted));
    }
    return;
  }
  recent_.emplace(std::string_view(patch->GetName()), std::move(adopted));
  // A merge moves every pointer, so it waits for a share of the array's size: 64 patches for an
  // array of 100, 250 for one of 1000. This spreads its cost over many additions.
  if (recent_.size() >= std::max<size_t>(64, sorted_.size() / 4)) MergeRecent();
}

// Merges two ordered sequences in linear time. Only the owning pointers move, so TPatch pointers
// lent out earlier stay valid.
void TPatches::MergeRecent() {
  std::vector<std::unique_ptr<TPatch>> merged;
  merged.reserve(sorted_.size() + recent_.size());
  auto recent = recent_.begin();
  for (auto& patch : sorted_) {
    for (; recent != recent_.end() && recent->first < patch->GetName(); ++recent) {
      merged.push_back(std::move(recent->second));
    }
    merged.push_back(std::move(patch));
  }
  for (; recent != recent_.end(); ++recent) merged.push_back(std::move(recent->second));
  // The entries hold only null pointers by now and must go before the next lookup or walk.
  recent_.clear();
  sorted_ = std::move(merged);
}

void TPatches::AddPatches(std::vector<std::unique_ptr<TPatch>> patches) {
  // Nulls go first because NameLess reads the name of every entry it compares.
  patches.erase(std::remove(patches.begin(), patches.end(), nullptr), patches.end());
  // A batch already in order skips the sort. The sort must be stable, since list order decides
  // which of several equal names is kept.
  if (!std::is_sorted(patches.begin(), patches.end(), NameLess)) {
    std::stable_sort(patches.begin(), patches.end(), NameLess);
  }
  // Of equal names the last in list order stays; the same patch given twice is kept once.
  std::vector<std::unique_ptr<TPatch>> added;
  added.reserve(patches.size());
  for (size_t i = 0; i < patches.size(); ++i) {
    // For names A, B, B, C the first B is passed over. It stays in `patches` and is destroyed with
    // it on return.
    if (i + 1 < patches.size() && patches[i + 1]->GetName() == patches[i]->GetName()) {
      if (patches[i + 1].get() == patches[i].get()) patches[i].release();
      continue;
    }
    added.push_back(std::move(patches[i]));
  }
  // Emptying recent_ first leaves a single ordered array to merge the batch with, and no waiting
  // patch can share a name with a new one.
  MergeRecent();
  std::vector<std::unique_ptr<TPatch>> merged;
  merged.reserve(sorted_.size() + added.size());
  auto next = added.begin();
  for (auto& patch : sorted_) {
    for (; next != added.end() && NameLess(*next, patch); ++next)
      merged.push_back(std::move(*next));
    // Names in `added` are unique by now, so one comparison for each stored patch finds its
    // replacement.
    if (next != added.end() && (*next)->GetName() == patch->GetName()) {
      TOwnership::Replace(patch, std::move(*next++));
      merged.push_back(std::move(patch));
    } else {
      merged.push_back(std::move(patch));
    }
  }
  for (; next != added.end(); ++next) merged.push_back(std::move(*next));
  sorted_ = std::move(merged);
}

TPatch* TPatches::GetPatch(const std::string& name) {
  TPatch* patch = Find(name);
  if (patch == nullptr) throw std::runtime_error("Patch does not exist");
  return patch;
}

const TPatch* TPatches::GetPatch(const std::string& name) const {
  const TPatch* patch = Find(name);
  if (patch == nullptr) throw std::runtime_error("Patch does not exist");
  return patch;
}

std::vector<std::string> TPatches::GetNames() const {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(GetNumPatches()));
  ForEachPatch([&](const TPatch* patch) { names.push_back(patch->GetName()); });
  return names;
}

std::vector<TPatch*> TPatches::GetPatchList() {
  std::vector<TPatch*> list;
  list.reserve(static_cast<size_t>(GetNumPatches()));
  Walk([&](TPatch* patch) { list.push_back(patch); });
  return list;
}

std::vector<const TPatch*> TPatches::GetPatchList() const {
  std::vector<const TPatch*> list;
  list.reserve(static_cast<size_t>(GetNumPatches()));
  ForEachPatch([&](const TPatch* patch) { list.push_back(patch); });
  return list;
}

std::vector<const TPatch*> TPatches::GetPatchListByIndex() const {
  std::vector<const TPatch*> list = GetPatchList();
  // Stable: patches without an index (0, which wraps to the largest) keep their name
  // order, after the others.
  std::stable_sort(list.begin(), list.end(), [](const TPatch* a, const TPatch* b) {
    // Indexes 2, 0 and 1 compare as 1, the largest value and 0, which gives the order 1, 2, 0.
    return static_cast<unsigned long>(a->GetIndex() - 1) <
           static_cast<unsigned long>(b->GetIndex() - 1);
  });
  return list;
}

std::vector<double> TPatches::GetPatchSizes(long year) const {
  std::vector<double> sizes;
  sizes.reserve(static_cast<size_t>(GetNumPatches()));
  ForEachPatch([&](const TPatch* patch) { sizes.push_back(patch->GetYear(year)); });
  return sizes;
}

std::vector<TPoint*> TPatches::GetCoordinates() const {
  // Holds the copies in owning pointers until all are made, so an exception partway frees those
  // already cloned.
  std::vector<std::unique_ptr<TPoint>> owned;
  owned.reserve(static_cast<size_t>(GetNumPatches()));
  ForEachPatch([&](const TPatch* patch) { owned.emplace_back(patch->GetPoint()->Clone()); });
  return TOwnership::ReleaseAll(std::move(owned));
}

bool TPatches::PatchExists(const std::string& name) const { return Find(name) != nullptr; }

}  // namespace ternwick
