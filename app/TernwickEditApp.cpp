/*
 * Runs the TernwickEdit command, which does one of three tasks: edit one model file, print a
 * design table made from two models, or write one model file for each row of a design. The
 * arguments are first read into one EditArguments, then checked as a whole, and only then handed
 * to the task, so a wrong combination stops before a task has started. The work on models is left
 * to TModelEditor and TDesign; the code here supplies their callbacks for rows, notes, progress
 * and failures. Errors are thrown from wherever they occur and become a message and exit status in
 * RunTernwickEdit alone.
 */
#include "app/TernwickEditApp.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/TConsole.h"
#include "model/TError.h"
#include "model/TSettingLines.h"
#include "model/TWorkers.h"
#include "writer/TDesign.h"
#include "writer/TModelEditor.h"

namespace ternwick {

namespace {

const char kVersion[] = "TernwickEdit " TERNWICK_VERSION;

// The edits of an --edits file: one a line; empty lines and lines starting with '#' are
// passed over, and a trailing carriage return dropped.
std::vector<std::string> ReadEdits(const std::string& path) {
  // An unreadable file counts as an argument error, so the user also gets the hint to see the
  // help.
  std::ifstream file(path);
  if (!file) {
    throw TArgumentError("--edits cannot open " + path + ": " + TError::SystemMessage(errno));
  }
  std::vector<std::string> edits;
  for (std::string line; std::getline(file, line);) {
    // The mark has to go before the tests below: left in place, it would hide a leading '#' and
    // become part of the first edit's name.
    if (edits.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // Excel's BOM
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blanks are skipped only to recognise empty lines and comments; the edit itself is kept with
    // its leading blanks. A '#' later in a line does not start a comment.
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    edits.push_back(line);
  }
  return edits;
}

// A whole number from `least` to `most` given for `option`; throws TArgumentError.
uint64_t Count(const std::string& option, const std::string& text, uint64_t least, uint64_t most) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no sign and no leading blank, so "-1" and "+5" fail rather than wrap or pass.
  // For "12x" it stops at the x, which the test of `read.ptr` catches, and a number too large for
  // 64 bits sets `read.ec`.
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  if (text.empty() || read.ptr != end || read.ec != std::errc() || value < least || value > most) {
    throw TArgumentError(option + " takes a whole number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not '" + text + "'");
  }
  return value;
}

// --vary: the design table on `out`, the differences kept as in LOW on `err`.
int Vary(const std::vector<std::string>& models, size_t samples, uint64_t seed,
         const std::string& drawsFile, std::ostream& out, std::ostream& err) {
  std::vector<std::string> kept;
  TDesign::Table draws;
  if (!drawsFile.empty()) {
    draws = TDesign::ReadCsv(TModelEditor::ReadWhole(drawsFile, "design"), drawsFile);
  }
  // The rows go out as they are made, in pieces of about a megabyte; the differences
  // kept as in LOW are known before the first.
  std::vector<std::string> header;
  // Holds the rows not yet written, and is emptied each time it passes 1048576 bytes, so memory
  // use here does not grow with the number of rows.
  std::ostringstream text;
  bool started = false;
  // `kept` and `header` are filled by Make and read inside the callback, which relies on both
  // being complete when the first row arrives. A null pointer in place of the draws means that no
  // --draws file was given.
  TDesign::Make(models[0], models[1], samples, seed, drawsFile.empty() ? nullptr : &draws, kept,
                header, [&](std::vector<std::string>&& row) {
                  if (!started) {
                    for (const std::string& line : kept) err << "TernwickEdit: " << line << "\n";
                    err.flush();
                    TDesign::WriteCsvRow(header, text);
                    started = true;
                  }
                  TDesign::WriteCsvRow(row, text);
                  if (text.tellp() > (1 << 20)) {
                    TConsole::WriteAndFlush(out, text.str());
                    text.str("");
                  }
                });
  // Without a single row the callback has not run, so the kept differences and the header are
  // written here and the output is still a table with its column names.
  if (!started) {
    for (const std::string& line : kept) err << "TernwickEdit: " << line << "\n";
    err.flush();
    TDesign::WriteCsvRow(header, text);
  }
  // Writes what is left below the size limit, which for a small design is the whole table.
  TConsole::WriteAndFlush(out, text.str());
  return 0;
}

// --design: one file a row; a progress line on a terminal, each failed row on `err`.
int WriteDesign(const std::string& designFile, const std::string& model, const std::string& folder,
                size_t jobs, bool overwrite, std::ostream& err) {
  const TDesign::Table design =
      TDesign::ReadCsv(TModelEditor::ReadWhole(designFile, "design"), designFile);
  // Progress and its control codes appear only when `err` is the real standard error and that is a
  // terminal; a log file or a string stream gets plain messages.
  const bool shown = &err == &std::cerr && isatty(2);
  const size_t total = design.rows.size();
  size_t finished = 0;
  const size_t failures = TDesign::Write(
      design, model, folder, jobs, overwrite,
      [&](size_t row, const std::string& file, const std::string& message) {
        // Clears the progress line first, so that the message does not run on behind a count such
        // as "3/10 files".
        err << (shown ? "\r\033[K" : "") << "TernwickEdit: row " << row << " (" << file
            << "): " << message << "\n";
      },
      [&](size_t) {
        ++finished;
        if (shown) err << "\r" << finished << "/" << total << " files \033[K";
      },
      designFile);
  // Removes the last progress line, so that the shell's prompt starts on a clean line.
  if (shown) err << "\r\033[K";
  err.flush();
  // One failed row is enough for exit status 1, even when other rows' files were written.
  return failures == 0 ? 0 : 1;
}

}  // namespace

namespace {

// The usage's lines of the editable settings: "  NAME=V, NAME=V" wrapped to 80 columns.
std::string SettingEdits() {
  // Built from TSettingLines, so the usage follows that list without a change here. The single
  // blank that starts a line and the one before each edit make up the indent of two.
  std::string lines;
  std::string line = " ";
  for (const TSettingLine& setting : TSettingLines::All()) {
    if (!setting.editable) continue;
    const std::string edit = std::string(" ") + setting.name + "=V,";
    // A line may reach 79 characters: with 70 already there, an edit of 9 still fits and one of 10
    // starts a new line. The wrapped line keeps its comma, since the list goes on below.
    if (line.size() + edit.size() > 79) {
      lines += line + "\n";
      line = " ";
    }
    line += edit;
  }
  // Drops the comma behind the last edit.
  line.pop_back();
  return lines + line + "\n";
}

}  // namespace

std::string TernwickEditUsage() {
  return "Usage: TernwickEdit [--set EDIT]... [--edits FILE] [--strip-results] MODEL -o OUT\n"
         "Writes a model file in the program's layout with some values changed and every\n"
         "other byte as it was. With an edit, the results are left out of OUT.\n"
         "\n"
         "Edits (TARGET=VALUE, or TARGET*=FACTOR to multiply the value now written):\n" +
         SettingEdits() +
         "  quasi_extinction_threshold=V, explosion_threshold=V, crossing_step=V\n"
         "  FIELD[PATCHES]=V     a patch-list field (rmax, carrying_capacity, ...) of the\n"
         "                       patches *, N, A-B, \"name\" or a comma list of these\n"
         "  stage_matrix[M](ROW,COL)=V, sd_matrix[M](ROW,COL)=V\n"
         "  dispersal_a, _b, _c, _dmax=V, dispersal_matrix(ROW,COL)=V\n"
         "  correlation_a, _b, _c=V, correlation_matrix(ROW,COL)=V\n"
         "\n"
         "Options:\n"
         "  --set EDIT       one edit (again for more)\n"
         "  --edits FILE     edits, one a line (# starts a comment)\n"
         "  --strip-results  leave the results out (the only change without an edit)\n"
         "  -o OUT           the file to write, never MODEL itself\n"
         "  --overwrite      let OUT (or a row's file of --design) replace an existing\n"
         "                   file; one that holds a model is otherwise never replaced\n"
         "  --               ends the options: a file named -x.mp follows it\n"
         "\n"
         "Designs:\n"
         "  --vary LOW HIGH -n N [--seed S] [--draws FILE]\n"
         "                   print a Latin hypercube design of N rows (CSV) over every\n"
         "                   number that differs between LOW and HIGH; --draws reuses the\n"
         "                   u_ columns of an earlier design\n"
         "  --design FILE --out-dir DIR [--jobs N] [--overwrite] MODEL\n"
         "                   write one file a row of the design into DIR, MODEL with the\n"
         "                   row's values set and its results left out; the rows' names\n"
         "                   are checked first (one file a row, no symbolic link)\n"
         "  --help           show this help\n"
         "  --version        show the version\n";
}

namespace {

// What the command line asks of TernwickEdit.
struct EditArguments {
  // Edits from --set and --edits together, in the order in which the command line gives them.
  std::vector<std::string> edits;
  std::string model;
  // In the text fields, empty means that the option was not given; CheckArguments relies on this.
  std::string output;
  bool stripResults = false;
  std::vector<std::string> vary;  // LOW and HIGH
  // 0 means that -n was not given, as Count accepts nothing below 1 for it.
  size_t samples = 0;
  uint64_t seed = 1;
  std::string draws;
  std::string design;
  std::string folder;
  size_t jobs = TWorkers::Default();
  bool overwrite = false;
  bool help = false;
  bool version = false;
};

// The arguments, read one by one. Throws TArgumentError for an unknown option, an option
// without its value or a second model file.
EditArguments ReadArguments(const std::vector<std::string>& args) {
  // Checks only what one argument can show by itself; whether the options fit together is left to
  // CheckArguments.
  EditArguments a;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // Takes the next argument whatever it looks like, so a value may start with '-', and moves `i`
    // past it so that the loop does not read it again. `arg` still refers to the option itself,
    // which is why it can be named in messages after the move.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw TArgumentError(arg + " needs a value");
      return args[++i];
    };
    // A lone "-" is taken as a file name, and so is everything after "--", including a second
    // "--".
    if (optionsEnded || arg.size() <= 1 || arg[0] != '-') {
      if (!a.model.empty()) {
        throw TArgumentError("one model file, not '" + a.model + "' and '" + arg + "'");
      }
      a.model = arg;
    } else if (arg == "--help" || arg == "-h") {
      // Help and version return at once: later arguments are not looked at, while an error in an
      // earlier one has already been thrown.
      a.help = true;
      return a;
    } else if (arg == "--version") {
      a.version = true;
      return a;
    } else if (arg == "--set") {
      a.edits.push_back(value());
    } else if (arg == "--edits") {
      const std::vector<std::string> read = ReadEdits(value());
      a.edits.insert(a.edits.end(), read.begin(), read.end());
    } else if (arg == "--strip-results") {
      a.stripResults = true;
    } else if (arg == "-o" || arg == "--output") {
      a.output = value();
    } else if (arg == "--vary") {
      // Two separate statements fix the order, LOW first and then HIGH.
      a.vary.push_back(value());
      a.vary.push_back(value());
    } else if (arg == "-n") {
      a.samples = Count(arg, value(), 1, size_t{1} << 31);
    } else if (arg == "--seed") {
      a.seed = Count(arg, value(), 0, UINT64_MAX);
    } else if (arg == "--draws") {
      a.draws = value();
    } else if (arg == "--design") {
      a.design = value();
    } else if (arg == "--out-dir") {
      a.folder = value();
    } else if (arg == "--jobs") {
      a.jobs = Count(arg, value(), 1, 4096);
    } else if (arg == "--overwrite") {
      a.overwrite = true;
    } else {
      throw TArgumentError("unknown option '" + arg + "'");
    }
  }
  return a;
}

// Throws TArgumentError for arguments that ask for no task, or for two at once.
void CheckArguments(const EditArguments& a) {
  // The cases are tested in the same order in which RunTernwickEdit picks the task: --vary, then
  // --design, then a plain edit. A new task needs its place in both.
  if (!a.vary.empty()) {
    if (!a.model.empty() || !a.design.empty() || !a.edits.empty() || !a.output.empty()) {
      throw TArgumentError("--vary LOW HIGH takes -n, --seed and --draws only");
    }
    // With --draws the number of samples may stay 0, and it is passed on to TDesign::Make like
    // that.
    if (a.samples == 0 && a.draws.empty()) {
      throw TArgumentError("--vary needs -n N (or --draws)");
    }
  } else if (a.model.empty()) {
    // Both remaining tasks start from a model, so this one test serves them both.
    throw TArgumentError("no model file given");
  } else if (!a.design.empty()) {
    if (a.folder.empty()) throw TArgumentError("--design needs --out-dir DIR");
    if (!a.edits.empty() || !a.output.empty()) {
      throw TArgumentError("--design writes its rows' files: give no edit and no -o");
    }
  } else if (a.output.empty()) {
    throw TArgumentError("no output file given (-o OUT)");
  }
}

}  // namespace

int RunTernwickEdit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const EditArguments a = ReadArguments(args);
    // Answered before CheckArguments, which would otherwise complain that no model file is given.
    if (a.help) {
      TConsole::WriteAndFlush(out, TernwickEditUsage());
      return 0;
    }
    if (a.version) {
      TConsole::WriteAndFlush(out, std::string(kVersion) + "\n");
      return 0;
    }
    CheckArguments(a);
    if (!a.vary.empty()) return Vary(a.vary, a.samples, a.seed, a.draws, out, err);
    if (!a.design.empty())
      return WriteDesign(a.design, a.model, a.folder, a.jobs, a.overwrite, err);
    TModelEditor::Options options;
    options.stripResults = a.stripResults;
    options.overwrite = a.overwrite;
    // Holds `err` by reference, which is valid because `options` does not outlive this call. Each
    // note is flushed, so it is visible while the edit is still running.
    options.note = [&err](const std::string& note) {
      err << "Note: " << note << "\n";
      err.flush();
    };
    TModelEditor::Edit(a.model, a.output, a.edits, options);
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
