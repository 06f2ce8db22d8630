/*
 * Draws one small picture as SVG text and checks its markup, the escaping of its title, the
 * treatment of non-finite points and its independence from the C locale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "app/TRangeSvg.h"

using namespace ternwick;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The fourth patch and the path's point for 2001 are not finite, the title holds characters that
// XML reserves, and the last hull has two corners and so no area.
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
  // A search by rfind from position 0 can match at the start alone, which makes it a prefix test.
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
  // Systems differ in how they spell the encoding in a locale's name.
  if (comma == nullptr) comma = std::setlocale(LC_NUMERIC, "de_DE.utf8");
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  const std::string svg = TRangeSvg::Draw(SmallPicture());
  // The locale holds for the whole process, so it is put back before the reference drawing and for
  // the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(svg, TRangeSvg::Draw(SmallPicture()));
  EXPECT_THAT(svg, HasSubstr("width=\"560.00\""));
}

}  // namespace
