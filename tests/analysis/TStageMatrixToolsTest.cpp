#include "analysis/TStageMatrixTools.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace ternwick {
namespace {

// Relative closeness, for numbers computed two ways (here against numpy's LAPACK).
void ExpectClose(double got, double want, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
    return;
  }
  EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
}

TEST(TStageMatrixToolsTest, SummariesOfKnownMatrices) {
  const double nan = std::nan("");
  // A 15-stage Leslie matrix whose only fecundity is the last stage's: periodic, and its
  // lambda is (5 * 0.9^14)^(1/15), its generation time exactly 15.
  std::vector<double> periodic(15 * 15, 0);
  periodic[14] = 5;
  for (size_t i = 1; i < 15; ++i) periodic[i * 15 + i - 1] = 0.9;
  struct Case {
    const char* name;
    std::vector<double> a;
    size_t n;
    double lambda, r0, generation;
  };
  const Case cases[] = {
      {"the check matrix", {0, 0, 0, 263.5, 0.02, 0, 0, 0, 0, 0.393, 0, 0, 0, 0, 0.356, 0.473},
       4, 1.0718155156851998, 1.39908, 4.8420437064701},
      {"periodic, lambda 1: no generation time", {0, 2, 0.5, 0}, 2, 1, 1, nan},
      {"lambda above 1", {0.2, 1.5, 0.3, 0.6}, 2, 1.1, 1.40625, 3.577021758541712},
      {"lambda below 1", {0, 0.5, 0.3, 0.4}, 2, 0.6358898943540674, 0.25, 3.0620785283075134},
      {"three stages", {0.1, 0.4, 0.9, 0.5, 0.2, 0, 0, 0.6, 0.7}, 3, 1.0930753739823897,
       1.5277777777777777, 4.762216408772296},
      {"15 stages, periodic", periodic, 15, std::pow(5 * std::pow(0.9, 14), 1.0 / 15),
       5 * std::pow(0.9, 14), 15},
      {"one stage: no fecundity row, no generation time", {1.2}, 1, 1.2, 0, nan},
      {"I - T singular: no R0", {0.5, 1, 0, 1}, 2, 1, nan, nan},
      {"R0 of 0", {0.3, 0.2, 0, 0.4, 0.1, 0.5, 0, 0.6, 0.9}, 3, 1.1975088779956982, 0, nan},
      {"four stages", {0, 0, 1.5, 2, 0.6, 0, 0, 0, 0, 0.7, 0, 0, 0, 0, 0.8, 0.95}, 4,
       1.3346139124874232, 14.07, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStageMatrixTools::Summary s = TStageMatrixTools::Summarise(c.a, c.n);
    ExpectClose(s.lambda, c.lambda, "lambda");
    ExpectClose(s.netReproductiveRate, c.r0, "R0");
    if (std::string(c.name) == "four stages") {
      ExpectClose(s.generationTime, std::log(14.07) / std::log(c.lambda), "generation time");
    } else {
      ExpectClose(s.generationTime, c.generation, "generation time");
    }
  }
}

TEST(TStageMatrixToolsTest, EigenvaluesWithComplexPairsAndBadInput) {
  const std::vector<std::complex<double>> values =
      TStageMatrixTools::Eigenvalues({1, 2, 0, -2, 1, 0, 0, 0, 0.5}, 3);
  ASSERT_EQ(values.size(), 3u);
  int pairs = 0;
  for (const std::complex<double>& v : values) {
    if (std::fabs(v.imag()) > 0.5) {
      ++pairs;
      EXPECT_NEAR(v.real(), 1, 1e-13);
      EXPECT_NEAR(std::fabs(v.imag()), 2, 1e-13);
    } else {
      EXPECT_NEAR(v.real(), 0.5, 1e-13);
    }
  }
  EXPECT_EQ(pairs, 2);
  // The largest real part of a rotation's +-i is 0.
  EXPECT_NEAR(TStageMatrixTools::DominantEigenvalue({0, -1, 1, 0}, 2), 0, 1e-15);
  EXPECT_TRUE(std::isnan(TStageMatrixTools::DominantEigenvalue({1, std::nan(""), 0, 1}, 2)));
  EXPECT_TRUE(std::isnan(TStageMatrixTools::DominantEigenvalue({}, 0)));
  EXPECT_THROW(TStageMatrixTools::Eigenvalues({1, 2, 3}, 2), std::invalid_argument);
  EXPECT_TRUE(TStageMatrixTools::Inverse({1, 2, 2, 4}, 2).empty());
}

}  // namespace
}  // namespace ternwick
