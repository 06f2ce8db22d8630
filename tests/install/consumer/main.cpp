// Links the installed library and reads a tiny model through it.
#include <iostream>
#include <memory>
#include <sstream>

#include "analysis/TCentroidTools.h"
#include "reader/TMPParser.h"

int main() {
  std::istringstream model("A,1,2,a.KCH\nMigration\nPop. ALL\n1\n2\nPop. 1\n10 0\n12 0\n");
  const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(model, 2000));
  const std::vector<long> years = TCentroidTools::MakeYearList(patches.get());
  const bool ok = years.size() == 2 && patches->GetPatch("A")->GetYear(2001) == 12;
  std::cout << (ok ? "consumer ok" : "consumer wrong") << "\n";
  return ok ? 0 : 1;
}
