// libFuzzer target: the TernwickRange command with option text and a model file from
// the input. The first line holds the arguments, split at spaces; the model file's path
// goes before the last of them (the start year). The rest of the input is the model.
// Pictures are written only inside the target's private folder.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "app/TernwickRangeApp.h"

using namespace ternwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzTempDir folder;
  static const std::string path = folder.Path() + "/model.mp";
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  const std::string first = input.substr(0, lineEnd);
  const std::string model = lineEnd == std::string::npos ? "" : input.substr(lineEnd + 1);

  std::vector<std::string> args;
  std::istringstream words(first);
  for (std::string word; std::getline(words, word, ' ');) {
    if (word.empty()) continue;
    // Files are only ever the target's own: pictures and file lists go to its folder,
    // and a word that would name another file names the model.
    if (word.rfind("--svg", 0) == 0) word = "--svg=" + folder.Path() + "/picture.svg";
    if (word.rfind("--html", 0) == 0) word = "--html=" + folder.Path() + "/view.html";
    if (word.rfind("--files-from", 0) == 0) word = "--files-from=" + folder.Path() + "/list.txt";
    if (word[0] != '-' && !(word[0] >= '0' && word[0] <= '9')) word = path;
    args.push_back(word);
  }
  if (args.size() > 16) return 0;
  args.insert(args.empty() ? args.end() : args.end() - 1, path);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(model.data(), static_cast<std::streamsize>(model.size()));
    std::ofstream(folder.Path() + "/list.txt", std::ios::trunc) << path << "\n" << path << "\n";
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunTernwickRange(args, out, err);
  const std::string message = err.str();
  if (status != 0 && status != 1) __builtin_trap();
  if (status == 0 && !message.empty() && message.rfind("Note: ", 0) != 0) __builtin_trap();
  if (status == 1 && message.empty()) __builtin_trap();
  return 0;
}
