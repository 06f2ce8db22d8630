#include "app/TernwickEditApp.h"

#include <cerrno>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "app/TConsole.h"
#include "model/TError.h"
#include "writer/TModelEditor.h"

namespace ternwick {

namespace {

const char kVersion[] = "TernwickEdit " TERNWICK_VERSION;

// The edits of an --edits file: one a line; empty lines and lines starting with '#' are
// passed over, and a trailing carriage return dropped.
std::vector<std::string> ReadEdits(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    throw TArgumentError("--edits cannot open " + path + ": " + TError::SystemMessage(errno));
  }
  std::vector<std::string> edits;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    edits.push_back(line);
  }
  return edits;
}

}  // namespace

std::string TernwickEditUsage() {
  return "Usage: TernwickEdit [--set EDIT]... [--edits FILE] [--strip-results] MODEL -o OUT\n"
         "Writes a model file in the program's layout with some values changed and every\n"
         "other byte as it was. With an edit, the results are left out of OUT.\n"
         "\n"
         "Edits (TARGET=VALUE, or TARGET*=FACTOR to multiply the value now written):\n"
         "  replications=V, duration=V\n"
         "  quasi_extinction_threshold=V, explosion_threshold=V, crossing_step=V\n"
         "  FIELD[PATCHES]=V     a patch-list field (rmax, carrying_capacity, ...) of the\n"
         "                       patches *, N, A-B, \"name\" or a comma list of these\n"
         "  stage_matrix[M](ROW,COL)=V, sd_matrix[M](ROW,COL)=V\n"
         "\n"
         "Options:\n"
         "  --set EDIT       one edit (again for more)\n"
         "  --edits FILE     edits, one a line (# starts a comment)\n"
         "  --strip-results  leave the results out (the only change without an edit)\n"
         "  -o OUT           the file to write, never MODEL itself\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
}

int RunTernwickEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    std::vector<std::string> edits;
    std::string model;
    std::string output;
    TModelEditor::Options options;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw TArgumentError(arg + " needs a value");
        return args[++i];
      };
      if (arg == "--help" || arg == "-h") {
        TConsole::WriteAndFlush(out, TernwickEditUsage());
        return 0;
      } else if (arg == "--version") {
        TConsole::WriteAndFlush(out, std::string(kVersion) + "\n");
        return 0;
      } else if (arg == "--set") {
        edits.push_back(value());
      } else if (arg == "--edits") {
        const std::vector<std::string> read = ReadEdits(value());
        edits.insert(edits.end(), read.begin(), read.end());
      } else if (arg == "--strip-results") {
        options.stripResults = true;
      } else if (arg == "-o" || arg == "--output") {
        output = value();
      } else if (arg.size() > 1 && arg[0] == '-') {
        throw TArgumentError("unknown option '" + arg + "'");
      } else if (model.empty()) {
        model = arg;
      } else {
        throw TArgumentError("one model file, not '" + model + "' and '" + arg + "'");
      }
    }
    if (model.empty()) throw TArgumentError("no model file given");
    if (output.empty()) throw TArgumentError("no output file given (-o OUT)");
    TModelEditor::Edit(model, output, edits, options);
    return 0;
  } catch (const TArgumentError& failure) {
    err << "TernwickEdit: " << failure.what() << "\nTry 'TernwickEdit --help'.\n";
    err.flush();
    return 1;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
