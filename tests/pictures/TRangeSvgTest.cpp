#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "pictures/TRangeSvg.h"

using namespace ternwick;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TRangeSvg::Picture SmallPicture() {
  TRangeSvg::Picture picture;
  picture.title = "Range of <North & South>";
  picture.patches = {{0, 0}, {10, 0}, {0, 20}, {NAN, 1}};
  picture.occupied = {{0, 0}, {10, 0}};
  picture.occupiedPopulation = {100, 25.5};
  picture.firstYear = 2000;
  picture.lastYear = 2002;
  picture.hullFirst = {{0, 0}, {10, 0}, {0, 20}};
  picture.hullLast = {{0, 0}, {10, 0}};
  picture.paths.push_back({"path-weighted",
                           "weighted centroid",
                           "#d62728",
                           {2000, 2001, 2002},
                           {{3, 12}, {NAN, NAN}, {5, 10}}});
  picture.years = {2000, 2001, 2002};
  picture.total = {100, 20.25, 10};
  picture.area = {100, 0, 0};
  return picture;
}

TEST(TRangeSvgTest, DrawsAWellFormedPictureWithEscapedText) {
  const std::string svg = TRangeSvg::Draw(SmallPicture());
  EXPECT_EQ(svg.rfind("<svg", 0) == 0 || svg.rfind("<?xml", 0) == 0, true);
  EXPECT_THAT(svg, HasSubstr("</svg>"));
  EXPECT_THAT(svg, HasSubstr("Range of &lt;North &amp; South&gt;"));
  EXPECT_THAT(svg, Not(HasSubstr("<North")));
  EXPECT_THAT(svg, HasSubstr("id=\"path-weighted\""));
  EXPECT_THAT(svg, Not(HasSubstr("nan")));  // non-finite values are left out
  EXPECT_THAT(svg, Not(HasSubstr("inf")));
}

TEST(TRangeSvgTest, NumbersIgnoreTheLocale) {
  // Under a locale with a decimal comma, printf would write width="1160,00".
  const char* comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (comma == nullptr) comma = std::setlocale(LC_NUMERIC, "de_DE.utf8");
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  const std::string svg = TRangeSvg::Draw(SmallPicture());
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(svg, TRangeSvg::Draw(SmallPicture()));
  EXPECT_THAT(svg, HasSubstr("width=\"560.00\""));
}

// One patch: its polygon is a point and every centroid sits on it, so the legend lists
// neither polygon nor a trail hidden under another, and areas start at 0.
TEST(TRangeSvgTest, OnePatchShowsOnlyWhatIsDrawnAndAreasFromZero) {
  TRangeSvg::Picture picture;
  picture.patches = {{5, 5}};
  picture.occupied = {{5, 5}};
  picture.occupiedPopulation = {9};
  picture.firstYear = 2000;
  picture.lastYear = 2002;
  picture.hullFirst = picture.hullLast = {{5, 5}};
  for (const char* id : {"path-weighted", "path-low", "path-high"}) {
    picture.paths.push_back({id, id + 5, "#D55E00", {2000, 2001, 2002}, {{5, 5}, {5, 5}, {5, 5}}});
  }
  picture.years = {2000, 2001, 2002};
  picture.total = {10, 12, 9};
  picture.area = {0, 0, 0};
  const std::string svg = TRangeSvg::Draw(picture);
  EXPECT_THAT(svg, Not(HasSubstr("MCP")));
  EXPECT_THAT(svg, HasSubstr("weighted = low = high, 2000"));
  EXPECT_THAT(svg, Not(HasSubstr("id=\"path-low\"")));
  EXPECT_THAT(svg, Not(HasSubstr(">-1.0<")));
  EXPECT_THAT(svg, HasSubstr(">1.0<"));
}

// Large numbers read at a glance, and the year axis runs from the first year to the last.
TEST(TRangeSvgTest, AxesReadableAndYearsToTheEnds) {
  TRangeSvg::Picture picture = SmallPicture();
  picture.years.clear();
  picture.total.clear();
  picture.area.clear();
  for (long year = 2000; year <= 2099; ++year) {
    picture.years.push_back(year);
    picture.total.push_back(2.5e6);
    picture.area.push_back(12500);
  }
  const std::string svg = TRangeSvg::Draw(picture);
  EXPECT_THAT(svg, HasSubstr(">2.5M<"));
  EXPECT_THAT(svg, HasSubstr(">10,000<"));
  EXPECT_THAT(svg, Not(HasSubstr(">2500000<")));
  EXPECT_THAT(svg, HasSubstr(">2000</text>"));
  EXPECT_THAT(svg, HasSubstr(">2099</text>"));
  EXPECT_THAT(svg, Not(HasSubstr(">2100</text>")));
}

}  // namespace

namespace {

// A run with results gains the risk column: the risk curve always, the time to
// quasi-extinction only above a threshold of 0. Without results the picture keeps its
// width and draws neither.
TEST(TRangeSvgTest, RiskPanelsOnlyForRunsWithResults) {
  TRangeSvg::Picture picture = SmallPicture();
  EXPECT_THAT(TRangeSvg::Draw(picture),
              AllOf(HasSubstr("viewBox=\"0 0 1160.00 760.00\""), Not(HasSubstr("risk-panel"))));
  picture.risk.thresholds = {0, 50, 100};
  picture.risk.shares = {0, 0.5, 1};
  picture.risk.crossingYears = {2001, 2002};
  picture.risk.crossingShares = {0.25, 0.5};
  const std::string svg = TRangeSvg::Draw(picture);
  EXPECT_THAT(svg, AllOf(HasSubstr("viewBox=\"0 0 1500.00 760.00\""), HasSubstr("id=\"risk-panel\""),
                         Not(HasSubstr("quasi-extinction-panel"))));
  picture.risk.quasiExtinctionThreshold = 20;
  picture.risk.crossingsShown = true;
  EXPECT_THAT(TRangeSvg::Draw(picture),
              AllOf(HasSubstr("id=\"quasi-extinction-panel\""), HasSubstr("(below 20)")));
}

TEST(TRangeSvgTest, TheThreatBandRunsOfOneCategoryWithALegend) {
  TRangeSvg::Picture picture = SmallPicture();
  EXPECT_THAT(TRangeSvg::Draw(picture), Not(HasSubstr("threat-band")));
  picture.years = {2000, 2001, 2002, 2003, 2004};
  picture.total = {100, 90, 50, 10, 5};
  picture.area = {1, 1, 1, 1, 1};
  picture.threat = {1, 1, 3, 0, -1};  // VU twice, CR, none, then not judged
  const std::string svg = TRangeSvg::Draw(picture);
  EXPECT_THAT(svg, AllOf(HasSubstr("id=\"threat-band\""), HasSubstr("red-list category:")));
  // One rectangle a run, half a year either side, within the panel: VU from 2000 to 2001.5
  // (x 790 to 790 + 1.5 / 4 * 300), CR from 2001.5 to 2002.5.
  const bool vu = svg.find("class=\"threat-1\" x=\"790.00\" y=\"328.00\" width=\"112.50\"") !=
                  std::string::npos;
  EXPECT_TRUE(vu);
  EXPECT_THAT(svg, HasSubstr("class=\"threat-3\" x=\"902.50\" y=\"328.00\" width=\"75.00\" "
                             "height=\"10.00\" fill=\"#D81E05\""));
  EXPECT_THAT(svg, HasSubstr("class=\"threat-0\""));
  EXPECT_THAT(svg, Not(HasSubstr("class=\"threat--1\"")));
  EXPECT_THAT(svg, Not(HasSubstr("class=\"threat-2\"")));
}

TEST(TRangeSvgTest, NoResultsDrawTheMapAndSaySoAndSettingsStayInTheirColumn) {
  TRangeSvg::Picture picture = SmallPicture();
  picture.years.clear();
  picture.total.clear();
  picture.area.clear();
  const std::string bare = TRangeSvg::Draw(picture);
  EXPECT_THAT(bare, AllOf(HasSubstr("No simulation results: the patches of the model"),
                          HasSubstr("id=\"map-panel\""), Not(HasSubstr("total-panel")),
                          Not(HasSubstr("id=\"settings\""))));
  // Long settings break between settings onto a second line; none crosses the map column.
  picture = SmallPicture();
  picture.settings = "Edges: 10% of the population at each end of y \u00b7 smoothing: median:3 "
                     "\u00b7 occupied: population above 0 \u00b7 cleaned: runs of 2 years \u00b7 "
                     "units: km (a map unit is 0.25 km) \u00b7 y down";
  const std::string svg = TRangeSvg::Draw(picture);
  EXPECT_THAT(svg, AllOf(HasSubstr("id=\"settings\" font-size=\"11\" fill=\"#555\">Edges: 10%"),
                         HasSubstr("y=\"92.00\" font-size=\"11\" fill=\"#555\">cleaned: runs")));
}

}  // namespace
