/*
 * Pins how ToUtf8 treats bytes of unknown encoding: valid UTF-8 comes back unchanged, and one
 * invalid sequence makes the whole string be read as Windows-1252. A table goes through the ways a
 * sequence can be invalid, and a second test covers the bytes from 0x80 to 0x9F in one string.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/TTextTools.h"

using namespace ternwick;

namespace {

TEST(TTextToolsTest, ToUtf8KeepsValidUtf8AndReadsAnythingElseAsWindows1252) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // In "one bad byte decodes the whole name" the 0xFF is not UTF-8, so the valid pair before it is
  // read byte by byte too: C3 becomes C3 83, 89 becomes E2 80 B0 and FF becomes C3 BF.
  const Case cases[] = {
      {"ascii", "North Marsh", "North Marsh"},
      {"valid two-byte", "\xC3\x89tang", "\xC3\x89tang"},
      {"valid four-byte", "\xF0\x9F\x90\xB8", "\xF0\x9F\x90\xB8"},
      {"latin-1 letter", "\xC9tang", "\xC3\x89tang"},
      {"windows-1252 euro and dash", "\x80 \x96", "\xE2\x82\xAC \xE2\x80\x93"},
      {"unassigned byte keeps its C1 code point", "\x81", "\xC2\x81"},
      {"one bad byte decodes the whole name", "\xC3\x89 \xFF", "\xC3\x83\xE2\x80\xB0 \xC3\xBF"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"overlong three-byte form", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"cut-off sequence", "A\xC3", "A\xC3\x83"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TTextTools::ToUtf8(c.text), c.want);
  }
}

// Every byte of 0x80 to 0x9F, which is where Windows-1252 differs from Latin-1, and the
// five it leaves unassigned keep their C1 code points.
TEST(TTextToolsTest, EveryWindows1252ByteFrom0x80To0x9F) {
  std::string bytes;
  // These bytes have no valid lead byte before them, so the string cannot pass as UTF-8 and the
  // Windows-1252 reading is certain.
  for (int b = 0x80; b < 0xA0; ++b) bytes += static_cast<char>(b);
  EXPECT_EQ(
      TTextTools::ToUtf8(bytes),
      "\xE2\x82\xAC\xC2\x81\xE2\x80\x9A\xC6\x92\xE2\x80\x9E\xE2\x80\xA6\xE2\x80\xA0\xE2\x80\xA1"
      "\xCB\x86\xE2\x80\xB0\xC5\xA0\xE2\x80\xB9\xC5\x92\xC2\x8D\xC5\xBD\xC2\x8F"
      "\xC2\x90\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94"
      "\xCB\x9C\xE2\x84\xA2\xC5\xA1\xE2\x80\xBA\xC5\x93\xC2\x9D\xC5\xBE\xC5\xB8");
  EXPECT_EQ(TTextTools::Lower("Median:3 CSV"), "median:3 csv");
}

}  // namespace
