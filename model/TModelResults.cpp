#include "model/TModelResults.h"

#include <cmath>

namespace ternwick {

void TModelResults::Series::Add(double meanValue, double sdValue, double minValue,
                                double maxValue) {
  mean.push_back(meanValue);
  sd.push_back(sdValue);
  min.push_back(minValue);
  max.push_back(maxValue);
}

double TModelResults::Mean(const std::vector<double>& values) {
  if (values.empty()) return std::nan("");
  double sum = 0.0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double TModelResults::SdOfMinimumAbundance() const {
  if (minimum.size() < 2) return std::nan("");
  const double mean = Mean(minimum);
  double squares = 0.0;
  for (const double value : minimum) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(minimum.size() - 1));
}

}  // namespace ternwick
