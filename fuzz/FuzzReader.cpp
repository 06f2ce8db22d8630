// libFuzzer target: arbitrary bytes as a model read from a stream, then every
// all-years analysis over whatever collection comes back. The first eight bytes, when
// present, are the start year.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "analysis/TCentroidTools.h"
#include "reader/TMPParser.h"

using namespace ternwick;

namespace {

void Analyse(TPatches* patches) {
  const std::unique_ptr<TCentroids> means(TCentroidTools::Means(patches));
  const std::unique_ptr<TCentroids> weighted(TCentroidTools::WeightedMeans(patches));
  const std::unique_ptr<TCentroids> low(
      TCentroidTools::GetSubpopulationWeightedMeans(patches, 0.25, 'X', true));
  const std::unique_ptr<TCentroids> high(
      TCentroidTools::GetSubpopulationMeans(patches, 0.25, 'Y', false));
  const std::unique_ptr<TPatches> cleaned(TCentroidTools::CleanPatches(patches, 2));
  TCentroidTools::GetMCPAreas(patches);
  const std::unique_ptr<TCentroids> median(TCentroidTools::MedianSmoothing(weighted.get(), 3));
  const std::unique_ptr<TCentroids> average(TCentroidTools::MovingAverage(means.get(), 2));
  const std::unique_ptr<TCentroids> smooth(TCentroidTools::ExponentialSmoothing(low.get(), 0.5));
  const std::unique_ptr<TCentroids> yearly(TCentroidTools::GetYearlyRangeCoordShifts(means.get()));
  const std::unique_ptr<TCentroids> diffs(TCentroidTools::GetDiffs(high.get(), low.get()));
  const std::unique_ptr<TCentroids> prop(
      TCentroidTools::GetPropYearlyRangeCoordShifts(weighted.get(), means.get()));
  if (!means->GetYearList().empty()) {
    const std::unique_ptr<TCentroids> range(TCentroidTools::GetRangeCoordShifts(means.get(), 0));
    const std::unique_ptr<TCentroids> initial(
        TCentroidTools::GetPropInitialRangeCoordShifts(weighted.get(), means.get(), 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  long startYear = 2000;
  if (size >= sizeof startYear) {
    std::memcpy(&startYear, data, sizeof startYear);
    data += sizeof startYear;
    size -= sizeof startYear;
  }
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, startYear));
    Analyse(patches.get());
  } catch (const std::runtime_error&) {
    // Every refusal is a plain message; anything else escapes and is a finding.
  }
  return 0;
}
