/*
 * Checks how a console argument becomes a start year and how a failed write to a stream becomes an
 * exception with a readable message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/TConsole.h"

using namespace ternwick;

namespace {

TEST(TConsoleTest, StartYearBeginsWithANumberAndStopsAtTheDigits) {
  struct Case {
    const char* text;
    long want;
  };
  // Leading blanks and one sign are accepted, and reading ends at the first character after the
  // digits, so "1990xyz" gives 1990.
  const Case good[] = {{"1990", 1990}, {"1990xyz", 1990}, {"  -5", -5}, {"+7", 7}, {"\t0", 0}};
  for (const Case& c : good) EXPECT_EQ(TConsole::ParseStartYear(c.text), c.want) << c.text;
  for (const char* bad : {"abc", "", "-", "+", " - 5", "x1990", ".5"}) {
    EXPECT_THROW(TConsole::ParseStartYear(bad), std::runtime_error) << bad;
  }
  // Twenty digits exceed a 64-bit long, whose largest value has nineteen.
  EXPECT_THROW(TConsole::ParseStartYear("99999999999999999999"), std::runtime_error);
}

TEST(TConsoleTest, FailedWriteNamesItsTargetAndNoStaleReason) {
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  errno = ENOSPC;  // left over from something else: must not become the reason
  EXPECT_THAT([&] { TConsole::WriteAndFlush(broken, "x", "the table file"); },
              testing::ThrowsMessage<std::runtime_error>("Cannot write to the table file"));
  std::ostringstream fine;
  TConsole::WriteAndFlush(fine, "abc");
  EXPECT_EQ(fine.str(), "abc");
}

}  // namespace
