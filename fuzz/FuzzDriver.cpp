// libFuzzer target: arbitrary argument texts and an arbitrary model file for the
// Ternwick command, run in-process with its output captured.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "app/TernwickApp.h"

using namespace ternwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzTempDir folder;
  static const std::string path = folder.Path() + "/model.mp";
  FuzzedDataProvider provider(data, size);
  const int count = provider.ConsumeIntegralInRange(0, 4);
  const bool missingFile = provider.ConsumeIntegralInRange(0, 15) == 0;
  std::vector<std::string> args = {missingFile ? path + ".none" : path,
                                   provider.ConsumeRandomLengthString(24),
                                   provider.ConsumeRandomLengthString(8), "extra"};
  args.resize(static_cast<size_t>(count));
  const std::string model = provider.ConsumeRemainingBytesAsString();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(model.data(), static_cast<std::streamsize>(model.size()));
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunTernwick(args, out, err);
  // A run either succeeds, with nothing on the error stream but a note, or fails with a
  // message.
  const std::string message = err.str();
  if (status == 0 && !message.empty() && message.rfind("Note: ", 0) != 0) __builtin_trap();
  if (status == 1 && message.empty()) __builtin_trap();
  if (status != 0 && status != 1) __builtin_trap();
  return 0;
}
