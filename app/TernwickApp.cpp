#include "app/TernwickApp.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string_view>

#include "analysis/TCentroidTools.h"
#include "app/TConsole.h"
#include "model/TNumberTools.h"
#include "model/TPatches.h"

void WritePopulationTable(TPatches* patches, const std::string& delimiter, std::ostream& out) {
  const std::vector<long> years = TCentroidTools::MakeYearList(patches);
  const std::vector<std::string> names = patches->GetNames();

  // Each patch is looked up once; its "x:y:" prefix is the same in every year.
  std::vector<const TPatch*> row;
  std::vector<std::string> prefixes;
  row.reserve(names.size());
  prefixes.reserve(names.size());
  for (const std::string& name : names) {
    const TPatch* patch = patches->GetPatch(name);
    row.push_back(patch);
    std::string prefix;
    TConsole::AppendNumber(prefix, patch->GetX());
    prefix += ':';
    TConsole::AppendNumber(prefix, patch->GetY());
    prefix += ':';
    prefixes.push_back(std::move(prefix));
  }

  TConsole::WriteAndFlush(out,
                          "Populations loaded: " + std::to_string(patches->GetNumPatches()) + "\n");

  // One buffer big enough for the longest possible line, written with plain copies.
  size_t longest = TNumberTools::kMaxDoubleChars + delimiter.size() + 1;
  for (const std::string& prefix : prefixes) {
    longest += prefix.size() + TNumberTools::kMaxDoubleChars + delimiter.size();
  }
  std::string line(longest, '\0');
  for (const long year : years) {
    char* p = &line[0];
    p = TNumberTools::FormatLong(year, p);
    p = std::copy(delimiter.begin(), delimiter.end(), p);
    for (size_t i = 0; i < row.size(); ++i) {
      const double* population = row[i]->FindYear(year);
      if (population == nullptr) continue;
      p = std::copy(prefixes[i].begin(), prefixes[i].end(), p);
      p = TNumberTools::FormatDouble(*population, p);
      if (i + 1 < row.size()) p = std::copy(delimiter.begin(), delimiter.end(), p);
    }
    *p++ = '\n';
    TConsole::WriteAndFlush(out,
                            std::string_view(line.data(), static_cast<size_t>(p - line.data())));
  }
}

int RunTernwick(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "Usage: Ternwick file start_year delimiter\n";
    err.flush();
    return 1;
  }
  try {
    const long startYear = TConsole::ParseStartYear(args[1]);
    const std::unique_ptr<TPatches> patches = TConsole::LoadModel(args[0], startYear, err);
    WritePopulationTable(patches.get(), args[2], out);
    return 0;
  } catch (const std::exception& failure) {
    return TConsole::ReportFailure(err, failure);
  }
}
