/*
 * Turns the command line into a TRangeOptions: Parse sorts the arguments into options and
 * positional ones, TakeOption and TakeRunOption store each value, TakeFiles settles which files
 * and start year are meant, and CheckWhatApplies refuses options that the chosen table or output
 * would ignore. A CommandLine carries what was typed from one step to the next, since the checks
 * need the names given and not just the resulting settings. Faulty input ends in a TUsageError.
 * Pictures, Shown and TableOptionsHelp derive a picture request, a table's columns and the help
 * text from the result.
 */
#include "app/TRangeOptions.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <iostream>
#include <ostream>

#include "app/TConsole.h"
#include "model/TTextTools.h"
#include "model/TWorkers.h"

namespace ternwick {

namespace {


// The option that asks for `table` (the catalog's), or null (the metrics).
const char* OptionOf(TRangeTable table) {
  const std::string& option = TTableCatalog::Of(table).option;
  return option.empty() ? nullptr : option.c_str();
}

// Sets `table` when `option` asks for a table.
bool TableOf(const std::string& option, TRangeTable& table) {
  for (const TTableDeclaration& declaration : TTableCatalog::All()) {
    // An entry with an empty option cannot be asked for by name, so it is passed over. Without a
    // match `table` keeps its value.
    if (!declaration.option.empty() && option == declaration.option) {
      table = declaration.Table();
      return true;
    }
  }
  return false;
}

template <typename Number>
Number ParseWhole(const std::string& option, const std::string& text) {
  // Serves long and double alike, so fractions are read through here too.
  return TRangeSettings::ParseNumber<Number>(option, text);
}

// The paths of a file list, one a line ("-" reads standard input); empty lines are
// passed over and a trailing carriage return dropped.
std::vector<std::string> ReadFileList(const std::string& source) {
  std::ifstream file;
  std::istream* input = &std::cin;
  if (source != "-") {
    file.open(source);
    if (!file)
      throw TUsageError("--files-from cannot open " + source + ": " + TError::SystemMessage(errno));
    input = &file;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(*input, line);) {
    // The carriage return goes before the test for emptiness, so a line holding nothing else is
    // passed over as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

// `arg` as a shell reads it back: bare when it holds only safe characters, else in single
// quotes.
std::string ShellQuoted(const std::string& arg) {
  // An empty argument must be quoted as '', or it would vanish when the line is read back.
  const bool bare = !arg.empty() && arg.find_first_not_of(
                                        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789_-+=.,/:@%") == std::string::npos;
  if (bare) return arg;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the command line said so far, beside the options themselves.
struct CommandLine {
  // The arguments that are not options, in the order typed; TakeFiles decides whether they are
  // files or a file and its year.
  std::vector<std::string> positional;
  std::vector<std::string> given;  // the options used, for the checks of what applies
  bool startYearGiven = false;
  const char* tableOption = nullptr;  // --patches, --totals, ...: the table asked for
};

// The options of the run rather than of the table: pictures, many files, listings.
template <typename Value, typename Flag>
void TakeRunOption(const std::string& name, Value value, Flag flag, TRangeOptions& options,
                   CommandLine& line) {
  if (name == "--svg" || name == "--html") {
    std::string& file = name == "--svg" ? options.svgFile : options.htmlFile;
    file = value();
    if (file.empty()) throw TUsageError(name + " needs a file name");
  } else if (name == "--netcdf") {
    options.netcdfFile = value();
    if (options.netcdfFile.empty()) throw TUsageError(name + " needs a file name");
  } else if (name == "--title") {
    options.title = value();
  } else if (name == "--y-up") {
    flag();
    options.settings.yUp = true;
  } else if (name == "--start-year") {
    options.settings.startYear = ParseWhole<long>(name, value());
    // With the year given by option, each positional argument is a file, even when there is just
    // one.
    options.batch = true;
    line.startYearGiven = true;
  } else if (name == "--files-from") {
    const std::vector<std::string> listed = ReadFileList(value());
    // Appended, so several lists add up in the order given.
    options.files.insert(options.files.end(), listed.begin(), listed.end());
  } else if (name == "--jobs") {
    options.jobs = ParseWhole<long>(name, value());
    // Parse replaces a count of 0 by the default number of workers, so an explicit 0 is refused
    // here rather than silently taken as that default.
    if (options.jobs < 1) throw TUsageError("--jobs needs 1 or more");
  } else {
    // The two arrays are matched by index, so a new switch needs its entry at the same place in
    // both: index 3 pairs listColumns with "--columns".
    bool* const switches[] = {&options.failFast,    &options.quiet,
                              &options.acrossFiles, &options.listColumns,
                              &options.listTables,  &options.noSubtitle,
                              &options.overwrite};
    const char* const names[] = {"--fail-fast", "--quiet",       "--across-files", "--columns",
                                 "--tables",    "--no-subtitle", "--overwrite"};
    for (size_t k = 0; k < std::size(names); ++k) {
      if (name != names[k]) continue;
      flag();
      *switches[k] = true;
      return;
    }
    // Both option chains end here, so a name that neither knows is reported once, at this point.
    throw TUsageError("unknown option '" + name + "'");
  }
}

// Takes the option `name` whose value `value()` gives (or `flag()` checks there is none)
// into `options`. Returns false for --help and --version, answered on `out`. Throws
// TUsageError for an unknown option or a faulty value.
template <typename Value, typename Flag>
bool TakeOption(const std::string& name, Value value, Flag flag, TRangeOptions& options,
                CommandLine& line) {
  // `value()` may consume the next argument, so each branch calls it exactly once; a second call
  // would swallow an argument that belongs to something else. A branch for an option without a
  // value calls `flag()` instead, which refuses "--name=value".
  TRangeSettings& settings = options.settings;
  if (name == "--help" || name == "-h" || name == "--version") {
    flag();
    options.answer = name == "--version" ? TAnswer::kVersion : TAnswer::kHelp;
    // Stops the parsing at once: arguments after --help are not looked at, while a fault before it
    // has already thrown.
    return false;
  } else if (name == "--proportion") {
    settings.SetProportion(ParseWhole<double>(name, value()), name);
  } else if (name == "--axis") {
    settings.SetAxis(value(), name);
  } else if (name == "--smooth") {
    settings.SetSmoothing(value(), name);
  } else if (name == "--clean") {
    settings.SetClean(ParseWhole<long>(name, value()), name);
  } else if (name == "--format") {
    const std::string format = value();
    const std::string lower = TTextTools::Lower(format);
    if (lower != "csv" && lower != "tsv" && lower != "json") {
      // The message shows the format as typed, not its lower-case form.
      throw TUsageError("--format takes csv, tsv or json, not '" + format + "'");
    }
    options.format = lower == "json"  ? TFormat::kJson
                     : lower == "tsv" ? TFormat::kTsv
                                      : TFormat::kCsv;
  } else if (TableOf(name, options.table)) {
    flag();
    // TableOf has already overwritten options.table by now, so the earlier choice is known only
    // from line.tableOption. Giving the same table option twice is refused too.
    if (line.tableOption != nullptr) {
      throw TUsageError(std::string(line.tableOption) + " and " + name +
                        " ask for two tables: give one");
    }
    line.tableOption = OptionOf(options.table);
  } else if (name == "--aoo-cell") {
    settings.SetAooCell(ParseWhole<double>(name, value()), name);
  } else if (name == "--quantiles") {
    settings.SetQuantiles(value(), name);
  } else if (name == "--along") {
    settings.SetAlong(ParseWhole<double>(name, value()), name);
  } else if (name == "--thresholds") {
    settings.SetThresholds(value(), name);
  } else if (name == "--generation-time") {
    settings.SetGenerationTime(value(), name);
  } else if (name == "--mature-share") {
    settings.SetMatureShare(ParseWhole<double>(name, value()), name);
  } else if (name == "--years-per-step") {
    settings.SetYearsPerStep(ParseWhole<double>(name, value()), name);
  } else if (name == "--cell-size") {
    settings.SetCellSize(ParseWhole<double>(name, value()), name);
  } else if (name == "--unit") {
    settings.SetUnit(value(), name);
  } else if (name == "--order") {
    settings.SetOrder(value(), name);
  } else if (name == "--occupied-above") {
    settings.SetOccupiedAbove(ParseWhole<double>(name, value()), name);
  } else {
    TakeRunOption(name, value, flag, options, line);
  }
  return true;
}

// The files and the start year: one file and its start year, or many after --start-year.
void TakeFiles(TRangeOptions& options, const CommandLine& line) {
  // Read before the positional files are added below; until then `files` holds only what
  // --files-from listed.
  const bool fromList = !options.files.empty();
  const bool study = !options.netcdfFile.empty();
  if (line.startYearGiven || fromList || study) {
    // A list alone leaves the start year unknown, as every positional argument counts as a file
    // here. With --netcdf the year may be left out.
    if (!line.startYearGiven && !study) throw TUsageError("--files-from needs --start-year");
    options.batch = true;
    // Positional files go ahead of the listed ones: arguments a and b with a list of c and d give
    // a, b, c, d.
    options.files.insert(options.files.begin(), line.positional.begin(), line.positional.end());
    // One of many files that is a pipe would stop the whole run waiting for a writer.
    options.settings.regularFilesOnly = true;
    if (options.files.empty()) {
      throw TUsageError(std::string(study ? "--netcdf" : "--start-year") +
                        " needs one or more model files");
    }
    return;
  }
  // A table without years, and the about record of a file without results, need no start
  // year.
  const bool yearless = TRangeTables::StartYearOptional(options.table) &&
                        options.svgFile.empty() && options.htmlFile.empty();
  // Only a lone argument goes without a year. With two, the second is still read as the start year
  // below, even for a table that does not need one.
  if (line.positional.size() == 1 && yearless) {
    options.file = line.positional[0];
    options.files = {line.positional[0]};
    options.settings.startYearGiven = false;
    return;
  }
  if (line.positional.size() != 2) {
    throw TUsageError(std::string(yearless ? "expected a model file (and a start year)"
                                           : "expected a model file and a start year") +
                      ", got " + std::to_string(line.positional.size()) + " argument" +
                      (line.positional.size() == 1 ? "" : "s"));
  }
  options.file = line.positional[0];
  options.files = {line.positional[0]};
  options.settings.startYear = ParseWhole<long>("the start year", line.positional[1]);
}

// Each option given applies to the table and the run asked for.
void CheckWhatApplies(const TRangeOptions& options, const CommandLine& line) {
  // An empty file name means that output was not asked for; the option parser refuses empty names,
  // so the two cannot be confused.
  const bool metrics = options.table == TRangeTable::kMetrics;
  const bool study = !options.netcdfFile.empty();
  const bool picture = !options.svgFile.empty() || !options.htmlFile.empty();
  // The test goes by the names typed, so an option is refused where it has no effect even if its
  // value equals the default.
  for (const std::string& name : line.given) {
    // TRangeOptions that shape the metrics mean nothing for the other tables.
    const bool shapesMetrics = name == "--smooth" || name == "--axis" || name == "--proportion" ||
                               name == "--occupied-above" || name == "--aoo-cell" ||
                               name == "--quantiles" || name == "--along";
    if (shapesMetrics && !metrics) {
      // Relies on tableOption being set whenever the table is not the metrics; the same holds for
      // the --across-files message below.
      throw TUsageError(name + " does not apply to " + line.tableOption);
    }
    if (name == "--thresholds" && options.table != TRangeTable::kRisk && !study) {
      throw TUsageError("--thresholds applies to --risk and --netcdf only");
    }
    // The pictures and --netcdf take the threat settings whatever the table is, so these options
    // are accepted with them too.
    const bool threat = options.table == TRangeTable::kThreat ||
                        options.table == TRangeTable::kAbout || picture || study;
    if ((name == "--generation-time" || name == "--mature-share" ||
         name == "--years-per-step") &&
        !threat) {
      throw TUsageError(name + " applies to --threat, --about, --netcdf and the pictures only");
    }
    // Checked once all options are read, so --unit may stand before --cell-size.
    if (name == "--unit" && !options.settings.scaled) throw TUsageError("--unit needs --cell-size");
    if (name == "--title" && !picture) {
      throw TUsageError("--title names the picture of --svg or --html");
    }
    if (name == "--overwrite" && !picture && !study) {
      throw TUsageError("--overwrite applies to the files of --svg, --html and --netcdf only");
    }
    if (name == "--no-subtitle" && !picture) {
      throw TUsageError("--no-subtitle applies to the picture of --svg or --html");
    }
    if (name == "--order" && options.table != TRangeTable::kPatches &&
        options.table != TRangeTable::kPatchList && !study) {
      throw TUsageError("--order applies to --patches, --patch-list and --netcdf only");
    }
    // The option that chose the table is refused as well: --risk with --netcdf fails here. The
    // null test comes first because the metrics have no option to compare with.
    const bool notStudy = name == "--format" || name == "--across-files" || name == "--svg" ||
                          name == "--html" ||
                          (line.tableOption != nullptr && name == line.tableOption);
    if (study && notStudy) {
      throw TUsageError("--netcdf writes the study's own variables; it does not take " + name);
    }
    if (name == "--y-up" && !picture && !metrics) {
      throw TUsageError("--y-up applies to the metrics and the picture only");
    }
  }
  if (options.acrossFiles && !TTableCatalog::Of(options.table).summarised) {
    throw TUsageError(std::string("--across-files does not summarise ") + line.tableOption);
  }
  // What counts is the batch form and not the number of files, so --start-year with a single file
  // passes.
  if (options.acrossFiles && !options.batch) {
    throw TUsageError("--across-files needs many files (--start-year Y file...)");
  }
  // Counts the files from the list and the command line together. A batch of one file may still
  // have its picture drawn.
  if (!options.svgFile.empty() && options.files.size() != 1) {
    throw TUsageError("--svg draws the picture of one model file");
  }
  if (!options.htmlFile.empty() && options.files.size() != 1) {
    throw TUsageError("--html writes the view of one model file");
  }
}

// Checks --columns or --tables, which take only --format and read no file.
void CheckListing(const TRangeOptions& options, const CommandLine& line) {
  // With both listings given, --columns is taken as the listing and the loop then refuses
  // --tables, so at most one gets through.
  const std::string listing = options.listColumns ? "--columns" : "--tables";
  for (const std::string& name : line.given) {
    if (name != listing && name != "--format") {
      throw TUsageError(listing + " takes only --format, not " + name);
    }
  }
  if (!line.positional.empty()) throw TUsageError(listing + " reads no model file");
}

}  // namespace

TPictureRequest TRangeOptions::Pictures() const {
  TPictureRequest request;
  // A batch run fills only `files`, while the single-file form sets both; `file` serves when the
  // list is empty.
  request.file = files.empty() ? file : files.front();
  request.svgFile = svgFile;
  request.htmlFile = htmlFile;
  request.title = title;
  request.noSubtitle = noSubtitle;
  request.overwrite = overwrite;
  return request;
}

TTableDeclaration TRangeOptions::Shown() const {
  TTableDeclaration shown = TTableCatalog::Of(table);
  // The columns depend on the settings, so they replace those of the catalog entry, in a copy.
  // Call this after Parse, when the settings are final.
  shown.columns = TRangeTables::ColumnsOf(table, settings);
  return shown;
}

// Returns true when there is a run to do, and false when options.answer names something to print
// instead. After a false return or an exception `options` may be only partly filled: the files and
// the default job count are set last.
bool TRangeOptions::Parse(const std::vector<std::string>& args, TRangeOptions& options) {
  CommandLine line;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and a minus sign before a digit are plain arguments, so a start year of -50 can
    // be given as it is.
    const bool isOption =
        !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
    if (!isOption || arg == "--") {
      // The first "--" is dropped and makes everything after it positional, including a second
      // "--".
      if (isOption) optionsEnded = true;
      if (!isOption) line.positional.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    // Split at the first equals sign, so a value may contain others: "--title=a=b" has the value
    // "a=b". Without one, npos makes the name the whole argument.
    const std::string name = arg.substr(0, equals);
    const bool inlineValue = equals != std::string::npos;
    line.given.push_back(name);
    // A value is the next argument, unless it is missing or looks like an option: then
    // the command line is faulty (a file named "--y-up" is never meant).
    auto value = [&]() -> std::string {
      if (inlineValue) return arg.substr(equals + 1);
      if (i + 1 >= args.size()) throw TUsageError(name + " needs a value");
      const std::string& next = args[i + 1];
      // Negative numbers such as -5 and -.5 pass as values, and so does a lone "-", which
      // --files-from takes as standard input.
      if (next.size() > 1 && next[0] == '-' && !(next[1] >= '0' && next[1] <= '9') &&
          next[1] != '.') {
        throw TUsageError(name + " needs a value, not the option '" + next + "'");
      }
      // Moves the loop's own index on, so that the value is not read again as an argument.
      return args[++i];
    };
    auto flag = [&] {
      if (inlineValue) throw TUsageError(name + " takes no value");
    };
    if (!TakeOption(name, value, flag, options, line)) return false;
  }
  options.commandLine = "TernwickRange";
  // Built from the arguments as typed, each quoted where needed, so that the line can be pasted
  // into a shell again.
  for (const std::string& arg : args) options.commandLine += " " + ShellQuoted(arg);
  // Answered before TakeFiles, which would demand a model file that a listing does not use.
  if (options.listColumns || options.listTables) {
    CheckListing(options, line);
    options.answer = options.listColumns ? TAnswer::kColumns : TAnswer::kTables;
    return false;
  }
  // Must come before CheckWhatApplies, which reads the batch flag and the number of files set
  // here.
  TakeFiles(options, line);
  // The patch list follows the file's own order unless --order says otherwise.
  if (options.table == TRangeTable::kPatchList &&
      std::find(line.given.begin(), line.given.end(), "--order") == line.given.end()) {
    // Applied only when --order was not typed, since the setting alone does not tell a default
    // from a choice.
    options.settings.order = TPatchOrder::kIndex;
  }
  CheckWhatApplies(options, line);
  if (options.jobs == 0) {
    options.jobs = static_cast<long>(TWorkers::Default());
  }
  return true;
}

std::string TRangeOptions::TableOptionsHelp() {
  const size_t indent = 18;
  const size_t width = 80;
  std::string text;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    if (table.option.empty()) continue;
    std::string line = "  " + table.option;
    // Pads the option to the column where the help starts: "  --risk" has 8 characters and gets 10
    // spaces. An option too long for that gets one space here and, being past the indent, normally
    // a second before its first word.
    line += line.size() + 1 < indent ? std::string(indent - line.size(), ' ') : " ";
    size_t start = 0;
    while (start < table.help.size()) {
      size_t end = table.help.find(' ', start);
      if (end == std::string::npos) end = table.help.size();
      const std::string word = table.help.substr(start, end - start);
      // Keeps lines to 79 characters, counting the space before the word. The second condition
      // leaves a word too long for any line on a line of its own, instead of putting out an indent
      // with nothing after it.
      if (line.size() + word.size() + 1 > width - 1 && line.size() > indent) {
        text += line + "\n";
        line = std::string(indent, ' ');
      } else if (line.size() > indent) {
        line += ' ';  // a second space between words stays, as in "Min.  Max."
      }
      line += word;
      // Steps over the space; after the last word this lies past the end of the text and ends the
      // loop.
      start = end + 1;
    }
    // The last line is still pending when the words run out; a table without help text gets its
    // option alone.
    text += line + "\n";
  }
  return text;
}

}  // namespace ternwick
