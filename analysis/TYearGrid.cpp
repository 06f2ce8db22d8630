#include "analysis/TYearGrid.h"

#include "analysis/TCentroidTools.h"

namespace ternwick {

TYearGrid::TYearGrid(const TPatches* patches) : years_(TCentroidTools::MakeYearList(patches)) {
  const size_t count = static_cast<size_t>(patches->GetNumPatches());
  points_.reserve(count);
  values_.assign(count * years_.size(), std::nan(""));
  bool storedNaN = false;
  patches->ForEachPatch([&](const TPatch* patch) {
    const size_t p = points_.size();
    points_.push_back(*patch->GetPoint());
    const double* populations = patch->GetPopulations();
    const long stored = patch->GetNumYears();
    if (stored == 0) return;
    // A patch's years are ascending within the span of the year list; while they run
    // unbroken, entry i is the year first + i.
    const std::vector<long> own = patch->GetYearList();
    for (long i = 0; i < stored; ++i) {
      const size_t k = static_cast<size_t>(own[static_cast<size_t>(i)] - years_.front());
      values_[k * count + p] = populations[i];
      storedNaN = storedNaN || std::isnan(populations[i]);
    }
  });
  if (!storedNaN) return;
  present_.assign(values_.size(), 0);
  size_t p = 0;
  patches->ForEachPatch([&](const TPatch* patch) {
    for (const long year : patch->GetYearList()) {
      present_[static_cast<size_t>(year - years_.front()) * count + p] = 1;
    }
    ++p;
  });
}

}  // namespace ternwick
