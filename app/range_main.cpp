#include <iostream>
#include <string>
#include <vector>

#include "app/TernwickRangeApp.h"
#include "writer/TAtomicFile.h"

int main(int argc, char** argv) {
  // An interrupted or stopped run (Ctrl-C, Slurm's TERM at the time limit, a closed
  // terminal's HUP) leaves no temporary file behind.
  ternwick::TAtomicFile::RemoveOnSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ternwick::RunTernwickRange(args, std::cout, std::cerr);
}
