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

}  // namespace
