// Checks the table number format against its rule over every finite power of two and
// a few million random doubles: the text is printf's %.Ng with the smallest N >= 6 that
// reads back as exactly the same double. Prints the mismatches; status 1 when any.
//   format_sweep [random_count]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "model/TNumberTools.h"

using namespace ternwick;

namespace {

std::string Rule(double value) {
  char text[64];
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long randomCount = argc > 1 ? std::atol(argv[1]) : 4000000;
  long checked = 0;
  long wrong = 0;
  auto check = [&](double value) {
    ++checked;
    const std::string got = TNumberTools::DoubleToString(value);
    const std::string want = Rule(value);
    if (got != want && ++wrong <= 20)
      std::printf("%a: %s, want %s\n", value, got.c_str(), want.c_str());
  };
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    check(std::ldexp(1.0, exponent));
    check(-std::ldexp(1.0, exponent));
  }
  std::mt19937_64 random(20261216);
  for (long i = 0; i < randomCount; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) check(value);
  }
  std::printf("format sweep: %ld doubles, %ld differ from the rule\n", checked, wrong);
  return wrong == 0 ? 0 : 1;
}
