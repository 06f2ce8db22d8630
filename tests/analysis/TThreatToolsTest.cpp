#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>

#include "analysis/TStageMatrixTools.h"
#include "analysis/TThreatTools.h"
#include "model/TError.h"

using namespace ternwick;

namespace {

using C = TThreatTools::TCategory;
const C kNA = C::kMissing, kNo = C::kNone, kVU = C::kVulnerable, kEN = C::kEndangered,
        kCR = C::kCritical;

TThreatTools::Settings Steps(double s, double g = 0, double m = 1) {
  TThreatTools::Settings settings;
  settings.stepYears = s;
  settings.generationYears = g;
  settings.matureShare = m;
  return settings;
}

// `length` steps of `level`, with the steps of `changed` (from 1) set.
std::vector<double> Series(size_t length, double level, const std::map<size_t, double>& changed) {
  std::vector<double> values(length, level);
  for (const auto& step : changed) values[step.first - 1] = step.second;
  return values;
}

TEST(TThreatToolsTest, HorizonsAreYearsOrGenerationsCappedAtAHundredInWholeSteps) {
  struct Case {
    double years, generations, g, s;
    long steps;
  };
  const Case cases[] = {
      {10, 3, 0, 1, 10},    {10, 3, 1.5, 1, 10},  // 3 G = 4.5 years: 10 years is longer
      {10, 3, 5, 1, 15},    {10, 3, 50, 1, 100},  // 150 years: capped at 100
      {10, 3, 50, 2, 50},   {3, 1, 0, 2, 2},      // 1.5 steps, rounded up
      {5, 2, 1.5, 2, 3},    {20, 5, 1.5, 2, 10},  //
      {10, 3, 0, 0.1, 100}, {100, 0, 0, 3, 34},   // 10 / 0.1 is 100 steps, not 101
      {3, 1, 0, 200, 1},                          // a step longer than the horizon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.years) + " y, " + std::to_string(c.generations) + " G, G = " +
                 std::to_string(c.g) + ", s = " + std::to_string(c.s));
    EXPECT_EQ(TThreatTools::Horizon(c.years, c.generations, Steps(c.s, c.g)), c.steps);
  }
}

TEST(TThreatToolsTest, CriterionAJudgesTheReductionOverThreeGenerationsAtItsEdges) {
  // Yearly steps, G = 0: the reduction of step 1 is over 10 steps, to step 11.
  struct Case {
    double now, later;
    C category;
  };
  const Case cases[] = {
      {1000, 200, kCR},  {1000, 201, kEN},    {1000, 500, kEN}, {1000, 501, kVU},
      {1000, 700, kVU},  {1000, 700.1, kNo},  {10, 7, kVU},     {100, 70, kVU},
      {1000, 1200, kNo}, {0, 0, kNA},  // no reduction from nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " to " + std::to_string(c.later));
    const auto years = TThreatTools::Classify(Series(11, c.now, {{11, c.later}}), {}, Steps(1));
    EXPECT_EQ(years[0].a, c.category);
    // Past the first step the window runs out: NA, and no criterion judges.
    EXPECT_TRUE(std::isnan(years[1].reduction));
    EXPECT_EQ(years[1].a, kNA);
  }
  // G = 5 years: three generations are 15 years, so the window of 16 steps fits once.
  const auto years = TThreatTools::Classify(Series(16, 1000, {{16, 100}}), {}, Steps(1, 5));
  EXPECT_EQ(years[0].a, kCR);
  EXPECT_EQ(years[1].a, kNA);
}

TEST(TThreatToolsTest, CriterionC1NeedsASmallPopulationAndADeclineThatCanBeJudged) {
  // Yearly steps, G = 0: H1 = 3, H2 = 5, H3 = 10 steps.
  struct Case {
    const char* name;
    double level;
    std::map<size_t, double> changed;
    double matureShare;
    C c1;
  };
  const Case cases[] = {
      {"CR at its edges", 240, {{4, 180}}, 1, kCR},
      {"250 is not below 250", 250, {{4, 180}}, 1, kNo},
      {"half mature: 245 < 250", 490, {{4, 367.5}}, 0.5, kCR},
      {"EN at its edges", 2499, {{6, 1999.2}}, 1, kEN},
      {"EN, the decline short", 2499, {{6, 2000}}, 1, kNo},
      {"VU at its edges", 9999, {{11, 8999.1}}, 1, kVU},
      {"10,000 is not small", 10000, {{11, 100}}, 1, kNo},
      {"CR wins over the rest", 200, {{4, 100}, {6, 10}, {11, 0}}, 1, kCR},
      {"no total: no decline", 0, {}, 1, kNA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TThreatTools::Settings settings = Steps(1, 0, c.matureShare);
    EXPECT_EQ(TThreatTools::Classify(Series(11, c.level, c.changed), {}, settings)[0].c1, c.c1);
  }
  // Step 5 of 11: H1 and H2 fit, H3 does not. The rules that can be judged apply; A is NA,
  // so the year's category is C1's.
  const auto years = TThreatTools::Classify(Series(11, 200, {{8, 140}}), {}, Steps(1));
  EXPECT_EQ(years[4].a, kNA);
  EXPECT_EQ(years[4].c1, kCR);
  EXPECT_EQ(years[4].category, kCR);
  // Step 8: only H1 fits, and 140 grows to 200. Step 9: none fits.
  EXPECT_EQ(years[7].c1, kNo);
  EXPECT_EQ(years[8].c1, kNA);
  EXPECT_EQ(years[8].category, kNA);
}

TEST(TThreatToolsTest, CriterionEIsTheChanceOfCrossingAmongThoseNotYetCrossed) {
  struct Case {
    const char* name;
    double stepYears;
    size_t steps;
    std::map<size_t, double> crossedBy;  // C(t) from the step given on
    size_t at;
    C e;
  };
  // Yearly steps: H3 = 10, H5 = 20 and H100 = 100 steps (NA in 30 steps). Steps of 10
  // years: H3 = 1, H5 = 2, H100 = 10.
  const Case cases[] = {
      {"CR at 0.5", 1, 30, {{11, 0.5}}, 1, kCR},
      {"among those left", 1, 30, {{1, 0.5}, {11, 0.75}}, 1, kCR},
      {"EN at 0.2 over 20", 1, 30, {{11, 0.1}, {21, 0.2}}, 1, kEN},
      {"nothing crosses", 1, 30, {}, 1, kNo},
      {"every one crossed", 1, 30, {{1, 1}}, 1, kNA},
      {"VU at 0.1 over 100 years", 10, 12, {{11, 0.1}}, 1, kVU},
      {"under 0.1 over 100 years", 10, 12, {{11, 0.09}}, 1, kNo},
      // A window that runs past the last step is judged by the steps left: a share that
      // already meets the rule meets it; one that does not leaves the rule unjudged.
      {"VU met within the 29 steps left of 100 years", 1, 30, {{11, 0.15}}, 1, kVU},
      {"CR met within the 5 steps left of H3", 1, 30, {{28, 0.6}}, 25, kCR},
      {"no rule met, every window cut short", 1, 30, {}, 25, kNA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> crossed(c.steps, 0);
    for (const auto& from : c.crossedBy) {
      for (size_t t = from.first; t <= c.steps; ++t) crossed[t - 1] = from.second;
    }
    const auto years =
        TThreatTools::Classify(std::vector<double>(c.steps, 1e6), crossed, Steps(c.stepYears));
    EXPECT_EQ(years[c.at - 1].e, c.e);
    EXPECT_EQ(years[c.at - 1].category, std::max(c.e, kNo));  // A and C1 judge "none"
  }
  // The windows cut short are said: in 30 yearly steps, 100 years from step 1, all three
  // from step 25.
  const auto cut = TThreatTools::Classify(std::vector<double>(30, 1e6),
                                          std::vector<double>(30, 0), Steps(1));
  EXPECT_FALSE(cut[0].cut3g || cut[0].cut5g);
  EXPECT_TRUE(cut[0].cut100y);
  EXPECT_TRUE(cut[24].cut3g && cut[24].cut5g && cut[24].cut100y);
  // Without crossings, E is NA.
  EXPECT_EQ(TThreatTools::Classify(std::vector<double>(30, 1e6), {}, Steps(1))[0].e, kNA);
}

TEST(TThreatToolsTest, CrossedByRunsOverTheLinesEndingByEachStep) {
  // "Time to cross" in lines of 5 steps over 12 steps, of 10 replications: the lines end
  // at steps 5, 10 and 12.
  std::vector<TRiskTools::Crossing> lines = {{1, 5, 0, 0, 0, 0, 1, 10},
                                             {6, 10, 0, 0, 0, 0, 3, 10},
                                             {11, 12, 0, 0, 0, 0, 6, 10}};
  const std::vector<double> want = {0, 0, 0, 0, 0.1, 0.1, 0.1, 0.1, 0.1, 0.3, 0.3, 0.6};
  EXPECT_EQ(TThreatTools::CrossedBy(lines, 12), want);
  EXPECT_TRUE(TThreatTools::CrossedBy({}, 12).empty());
}

TEST(TThreatToolsTest, AutomaticGenerationTimeIsTheFirstStageMatrixsInYears) {
  TModelResults results;
  EXPECT_EQ(TThreatTools::GenerationYears(1.5, false, results, 2, "--generation-time", "f.mp"),
            1.5);
  try {
    TThreatTools::GenerationYears(0, true, results, 2, "--generation-time", "f.mp");
    FAIL() << "no stage matrix";
  } catch (const TArgumentError& failure) {
    EXPECT_STREQ(failure.what(), "--generation-time 'auto' needs a stage matrix, and f.mp has none");
  }
  results.demography.stages = 2;
  results.demography.stageMatrices.resize(2);
  results.demography.stageMatrices[0].values = {0, 2, 0.5, 0.5};
  results.demography.stageMatrices[1].values = {0, 9, 0.9, 0.9};
  const double steps = TStageMatrixTools::Summarise({0, 2, 0.5, 0.5}, 2).generationTime;
  ASSERT_TRUE(std::isfinite(steps));
  EXPECT_DOUBLE_EQ(TThreatTools::GenerationYears(0, true, results, 2, "g", "f.mp"), 2 * steps);
  // A matrix without a fecundity has no generation time: asked for, it is an error; by
  // default, G falls back to 0 and says why.
  results.demography.stageMatrices[0].values = {0, 0, 0.5, 0.5};
  EXPECT_THROW(TThreatTools::GenerationYears(0, true, results, 2, "g", "f.mp"), TArgumentError);
  std::string why;
  EXPECT_EQ(TThreatTools::GenerationYears(0, true, results, 2, "g", "f.mp", &why), 0);
  EXPECT_EQ(why, "the first stage matrix of f.mp has no generation time (lambda 0.5)");
}

}  // namespace
