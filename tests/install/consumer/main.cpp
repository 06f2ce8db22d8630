// Links the installed library and reads a tiny model through it, as a project of its
// own would: headers under the ternwick/ prefix, names in namespace ternwick, and no
// C++ standard set by the consumer (the package asks for C++17).
#include <ternwick/analysis/TCentroidTools.h>
#include <ternwick/reader/TMPParser.h>

#include <iostream>
#include <memory>
#include <sstream>

int main() {
  std::istringstream model("A,1,2,a.KCH\nMigration\nPop. ALL\n1\n2\nPop. 1\n10 0\n12 0\n");
  const std::unique_ptr<ternwick::TPatches> patches(ternwick::TMPParser::LoadMP(model, 2000));
  const std::vector<long> years = ternwick::TCentroidTools::MakeYearList(patches.get());
  const bool ok = years.size() == 2 && patches->GetPatch("A")->GetYear(2001) == 12;
  std::cout << (ok ? "consumer ok" : "consumer wrong") << "\n";
  return ok ? 0 : 1;
}
