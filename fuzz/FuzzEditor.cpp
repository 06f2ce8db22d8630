// libFuzzer target: the model editor and the design. The first line of the input holds
// edits separated by ';', the rest is the model's bytes. The edits are made to the bytes
// as they are (TModelEditor::Apply, which must refuse what it cannot edit, never read
// outside them), and the same edits, as a one-row design, are written from the bytes saved
// as a file (TDesign::Write, through the reader's checks and the read-back). Files are
// only ever the target's own.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "writer/TDesign.h"
#include "writer/TModelEdit.h"
#include "writer/TModelEditor.h"

using namespace ternwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzTempDir folder;
  static const std::string path = folder.Path() + "/model.mp";
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  if (lineEnd == std::string::npos) return 0;
  const std::string first = input.substr(0, lineEnd);
  const std::string model = input.substr(lineEnd + 1);

  std::vector<std::string> texts;
  std::vector<TModelEdit> edits;
  for (size_t start = 0; start <= first.size();) {
    size_t end = first.find(';', start);
    if (end == std::string::npos) end = first.size();
    const std::string text = first.substr(start, end - start);
    start = end + 1;
    try {
      edits.push_back(TModelEdit::Parse(text));
      texts.push_back(text);
    } catch (const std::runtime_error&) {
      // An edit that does not parse is refused with its message; the others go on.
    }
    if (edits.size() >= 8) break;
  }
  for (const bool strip : {false, true}) {
    try {
      TModelEditor::Apply(model, "model.mp", edits, strip);
    } catch (const std::runtime_error&) {
    }
  }

  // The same edits as a design of one row.
  TDesign::Table design;
  design.header.push_back("file");
  design.rows.push_back({"row.mp"});
  for (const std::string& text : texts) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || text.find("*=") != std::string::npos) continue;
    design.header.push_back(text.substr(0, equals));
    design.rows[0].push_back(text.substr(equals + 1));
  }
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(model.data(), static_cast<std::streamsize>(model.size()));
  }
  try {
    TDesign::Write(design, path, folder.Path(), 1, true, nullptr, nullptr);
  } catch (const std::runtime_error&) {
  }
  // The CSV reader on the edit line.
  try {
    TDesign::ReadCsv(first, "design.csv");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
