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
      {"one stage of survivals alone (radius 1.2): no R0, no generation time", {1.2}, 1, 1.2,
       nan, nan},
      {"I - T singular: no R0", {0.5, 1, 0, 1}, 2, 1, nan, nan},
      {"survivals of radius above 1: no R0", {0.3, 0.2, 0, 0.4, 0.1, 0.5, 0, 0.6, 0.9}, 3,
       1.1975088779956982, nan, nan},
      {"four stages", {0, 0, 1.5, 2, 0.6, 0, 0, 0, 0, 0.7, 0, 0, 0, 0, 0.8, 0.95}, 4,
       1.3346139124874232, 14.07, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStageMatrixTools::Summary s = TStageMatrixTools::Summarise(c.a, c.n);
    ExpectClose(s.lambda, c.lambda, "lambda");
    ExpectClose(s.netReproductiveRate, c.r0, "R0");
    if (std::string(c.name) == "four stages") {
      ExpectClose(s.generationTimeR0, std::log(14.07) / std::log(c.lambda), "generation time");
    } else {
      ExpectClose(s.generationTimeR0, c.generation, "generation time");
    }
  }
}

// The split the file's Constraints Matrix gives (0: a fecundity), against popbio's
// default; the mean age of the parents (Bienvenu & Legendre 2015) beside ln R0 / ln lambda;
// the eigenvectors and elasticities.
TEST(TStageMatrixToolsTest, TheFilesSplitAndTheMeanAgeOfTheParents) {
  // The mptools example: its stage-1-to-2 transition (0.02) is marked a fecundity.
  const std::vector<double> a = {0, 0, 0, 263.5, 0.02, 0, 0, 0, 0, 0.393, 0, 0, 0, 0, 0.356, 0.473};
  const std::vector<double> constraints = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1};
  const TStageMatrixTools::Summary byFile =
      TStageMatrixTools::Summarise(a, 4, TStageMatrixTools::FecundityMask(constraints, 4));
  ExpectClose(byFile.netReproductiveRate, 1.1828271217722393, "R0 by the file");
  ExpectClose(byFile.generationTimeR0, 2.4210218532350707, "ln R0 / ln lambda by the file");
  EXPECT_NEAR(byFile.generationTime, 2.39495, 1e-5);
  const TStageMatrixTools::Summary popbio = TStageMatrixTools::Summarise(a, 4);
  ExpectClose(popbio.generationTimeR0, 4.8420437064701, "ln R0 / ln lambda, popbio's split");
  // w sums to 1, v starts at 1, and each is an eigenvector: (A w)_i = lambda w_i.
  ASSERT_EQ(byFile.stableStage.size(), 4u);
  ASSERT_EQ(byFile.reproductiveValue.size(), 4u);
  EXPECT_DOUBLE_EQ(byFile.reproductiveValue[0], 1);
  double sum = 0;
  for (size_t i = 0; i < 4; ++i) {
    sum += byFile.stableStage[i];
    double aw = 0;
    double va = 0;
    for (size_t j = 0; j < 4; ++j) {
      aw += a[i * 4 + j] * byFile.stableStage[j];
      va += byFile.reproductiveValue[j] * a[j * 4 + i];
    }
    EXPECT_NEAR(aw, byFile.lambda * byFile.stableStage[i], 1e-12);
    EXPECT_NEAR(va, byFile.lambda * byFile.reproductiveValue[i], 1e-9 * byFile.reproductiveValue[i]);
  }
  EXPECT_NEAR(sum, 1, 1e-15);
  // Elasticities sum to 1.
  std::vector<double> sensitivity, elasticity;
  TStageMatrixTools::Sensitivities(a, 4, byFile, sensitivity, elasticity);
  ASSERT_EQ(elasticity.size(), 16u);
  double total = 0;
  for (const double e : elasticity) total += e;
  EXPECT_NEAR(total, 1, 1e-12);
  // A two-sex model (FLSNPL_2M_HI of a published sensitivity study): its fecundities
  // stand in rows 1 and 3. Split by popbio's default, row 3's are survivals, T's radius
  // is above 1 and R0 is lost; split by the file, R0 is 1.95.
  const std::vector<double> twoSex = {0,     0,     0.463, 0.463, 0.763, 0.763, 0, 0,
                                      0,     0,     0.463, 0.463, 0,     0,     0.763, 0.763};
  const std::vector<double> twoSexConstraints = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
  const TStageMatrixTools::Summary plover =
      TStageMatrixTools::Summarise(twoSex, 4, TStageMatrixTools::FecundityMask(twoSexConstraints, 4));
  ExpectClose(plover.lambda, 1.226, "lambda of the two-sex model");
  EXPECT_NEAR(plover.netReproductiveRate, 1.9535864978902955, 1e-12);
  EXPECT_NEAR(plover.generationTimeR0, 3.286598482394614, 1e-12);
  EXPECT_NEAR(plover.generationTime, 2.647948164146867, 1e-12);
  EXPECT_TRUE(std::isnan(TStageMatrixTools::Summarise(twoSex, 4).netReproductiveRate));
  // A Leslie matrix whose only fecundity is the last of 15 ages, periodic: every parent
  // is 15, and the survivals' radius is 0.
  std::vector<double> periodic(15 * 15, 0);
  periodic[14] = 5;
  for (size_t i = 1; i < 15; ++i) periodic[i * 15 + i - 1] = 0.9;
  const TStageMatrixTools::Summary leslie = TStageMatrixTools::Summarise(periodic, 15);
  EXPECT_NEAR(leslie.generationTime, 15, 1e-9);
  EXPECT_EQ(leslie.survivalRadius, 0);
  // Survivals whose radius is 1 or more: R0 does not exist.
  const TStageMatrixTools::Summary immortal = TStageMatrixTools::Summarise({0, 2, 0.5, 1}, 2);
  EXPECT_GE(immortal.survivalRadius, 1);
  EXPECT_TRUE(std::isnan(immortal.netReproductiveRate));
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
