/*
 * Writes pages from small views and searches the resulting text, so the JSON inside the page is
 * checked without a browser. The first test puts markup and quotes into the texts; the second
 * compares a view without risk data with one that has it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pictures/TRangeHtml.h"

using namespace ternwick;

namespace {

// The page's data sits inside a script element: no text of the model can end it, and
// numbers that do not exist are null.
TEST(TRangeHtmlTest, TextsCannotLeaveTheirScriptAndMissingNumbersAreNull) {
  TRangeHtml::View view;
  view.title = "Range dynamics of </script><script>alert(1)</script>.mp";
  view.file = "a&b.mp";
  view.years = {2000};
  view.names = {"</SCRIPT>\"x\"\\"};
  view.patches = {TPoint(1, 2)};
  view.populations = {std::nan("")};
  view.hulls = {{}};
  view.total = {0};
  view.area = {0};
  const std::string page = TRangeHtml::Write(view);
  const size_t data = page.find("id=\"ternwick-data\">");
  ASSERT_NE(data, std::string::npos);
  const size_t end = page.find("</script>", data);
  // Cuts from the id to the first closing tag. A raw </script> from the title would end the cut
  // early, and the escaped title looked for below would not be in it; the upper-case one would
  // show as a '<'.
  const std::string json = page.substr(data, end - data);
  EXPECT_EQ(json.find('<', 1), std::string::npos) << json;
  EXPECT_NE(json.find("\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"), std::string::npos);
  EXPECT_NE(json.find("\\u003c/SCRIPT\\u003e\\\"x\\\"\\\\"), std::string::npos);
  EXPECT_NE(json.find("a\\u0026b.mp"), std::string::npos);
  EXPECT_NE(json.find("\"pop\":[null]"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
}

// The risk data rides along only when the view has it.
TEST(TRangeHtmlTest, RiskDataOnlyForRunsWithResults) {
  TRangeHtml::View view;
  view.years = {2000, 2001};
  view.hulls = {{}, {}};
  view.total = {1, 2};
  view.area = {0, 0};
  // No thresholds or shares are set yet; the same view gains them below, so the difference comes
  // from the risk data alone.
  EXPECT_EQ(TRangeHtml::Write(view).find("\"risk\":"), std::string::npos);
  view.risk.thresholds = {0, 10};
  view.risk.shares = {0, 0.5};
  view.risk.quasiExtinctionThreshold = 5;
  view.risk.crossingsShown = true;
  view.risk.crossingYears = {2001};
  view.risk.crossingShares = {0.25};
  const std::string page = TRangeHtml::Write(view);
  EXPECT_NE(page.find("\"risk\":{\"thresholds\":[0,10],\"shares\":[0,0.5]}"), std::string::npos);
  EXPECT_NE(page.find("\"crossing\":{\"threshold\":5,\"years\":[2001],\"shares\":[0.25]}"),
            std::string::npos);
}

}  // namespace
