#include "analysis/TCentroidTools.h"

#include <new>
#include <stdexcept>
#include <string>

std::vector<long> TCentroidTools::MakeYearList(TPatches* patches) {
  std::vector<long> years;
  bool any = false;
  long low = 0;
  long high = 0;
  for (const TPatch* patch : patches->GetPatchList()) {
    if (patch->GetNumYears() == 0) continue;
    if (!any || patch->GetMinYear() < low) low = patch->GetMinYear();
    if (!any || patch->GetMaxYear() > high) high = patch->GetMaxYear();
    any = true;
  }
  if (!any) return years;
  const unsigned long span = static_cast<unsigned long>(high) - static_cast<unsigned long>(low);
  try {
    if (span >= years.max_size()) throw std::bad_alloc();
    years.reserve(span + 1);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("The years from " + std::to_string(low) + " to " +
                             std::to_string(high) + " are too many to list");
  }
  for (unsigned long i = 0; i <= span; ++i) {
    years.push_back(static_cast<long>(static_cast<unsigned long>(low) + i));
  }
  return years;
}
