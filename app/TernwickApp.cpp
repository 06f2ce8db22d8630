#include "app/TernwickApp.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <ostream>
#include <string_view>

#include "analysis/TCentroidTools.h"
#include "app/TConsole.h"
#include "model/TNumberTools.h"
#include "model/TPatches.h"
#include "tables/TModelLoader.h"

namespace ternwick {

void WritePopulationTable(TPatches* patches, const std::string& delimiter, std::ostream& out) {
  const std::vector<long> years = TCentroidTools::MakeYearList(patches);

  // Each patch's "x:y:" is the same in every year: all of them are kept in one text,
  // patch i's from prefixEnds[i - 1] (0 for the first) to prefixEnds[i].
  std::vector<const TPatch*> row;
  std::string prefixes;
  std::vector<size_t> prefixEnds;
  row.reserve(static_cast<size_t>(patches->GetNumPatches()));
  prefixEnds.reserve(row.capacity());
  patches->ForEachPatch([&](const TPatch* patch) {
    row.push_back(patch);
    TNumberTools::AppendDouble(prefixes, patch->GetX());
    prefixes += ':';
    TNumberTools::AppendDouble(prefixes, patch->GetY());
    prefixes += ':';
    prefixEnds.push_back(prefixes.size());
  });
  prefixes.shrink_to_fit();

  TConsole::WriteAndFlush(out,
                          "Populations loaded: " + std::to_string(patches->GetNumPatches()) + "\n");

  // Lines are built in one buffer with plain copies and go out whole, many at a time:
  // a write for every line would cost a model of few patches and many years more than
  // its reading. On a terminal each line is flushed when it is complete, and a line
  // longer than the buffer goes out in pieces.
  const size_t entryRoom = 2 * TNumberTools::kMaxDoubleChars + 2 + delimiter.size();
  const size_t longestLine = TNumberTools::kMaxDoubleChars + delimiter.size() + 1 +
                             prefixes.size() + row.size() * entryRoom;
  std::string buffer(std::min(std::max<size_t>(longestLine, size_t{1} << 15) * 2,
                              std::max<size_t>(size_t{1} << 20, 2 * entryRoom)),
                     '\0');
  const bool inPieces = longestLine > buffer.size();
  const bool perLine = inPieces || (&out == &std::cout && isatty(STDOUT_FILENO) == 1);
  char* const begin = &buffer[0];
  char* p = begin;
  for (const long year : years) {
    if (static_cast<size_t>(begin + buffer.size() - p) < longestLine && p != begin) {
      TConsole::WriteAndFlush(out, std::string_view(begin, static_cast<size_t>(p - begin)));
      p = begin;
    }
    p = TNumberTools::FormatLong(year, p);
    p = std::copy(delimiter.begin(), delimiter.end(), p);
    for (size_t i = 0; i < row.size(); ++i) {
      const double* population = row[i]->FindYear(year);
      if (population == nullptr) continue;
      const char* prefix = prefixes.data() + (i == 0 ? 0 : prefixEnds[i - 1]);
      const char* prefixEnd = prefixes.data() + prefixEnds[i];
      if (inPieces && static_cast<size_t>(begin + buffer.size() - p) <
                          static_cast<size_t>(prefixEnd - prefix) + entryRoom) {
        out.write(begin, p - begin);  // a failure shows at the line's flush
        p = begin;
      }
      p = std::copy(prefix, prefixEnd, p);
      p = TNumberTools::FormatDouble(*population, p, begin + buffer.size());
      if (i + 1 < row.size()) p = std::copy(delimiter.begin(), delimiter.end(), p);
    }
    *p++ = '\n';
    if (perLine) {
      TConsole::WriteAndFlush(out, std::string_view(begin, static_cast<size_t>(p - begin)));
      p = begin;
    }
  }
  if (p != begin) {
    TConsole::WriteAndFlush(out, std::string_view(begin, static_cast<size_t>(p - begin)));
  }
}

int RunTernwick(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    TConsole::WriteAndFlush(
        out, args[0] == "--version"
                 ? std::string("Ternwick " TERNWICK_VERSION "\n")
                 : std::string("Usage: Ternwick file start_year delimiter\n"
                               "Prints, for every year of a metapopulation model file, each "
                               "patch's x:y:population,\nthe fields separated by the "
                               "delimiter. The population is the mean across replications.\n"));
    return 0;
  }
  if (args.size() != 3) {
    err << "Usage: Ternwick file start_year delimiter\n";
    err.flush();
    return 1;
  }
  try {
    const long startYear = TConsole::ParseStartYear(args[1]);
    const std::unique_ptr<TPatches> patches = TModelLoader::Load(args[0], startYear, err);
    WritePopulationTable(patches.get(), args[2], out);
    return 0;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}

}  // namespace ternwick
