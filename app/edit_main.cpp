/*
 * Passes the arguments after the program name to RunTernwickEdit and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/TernwickEditApp.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ternwick::RunTernwickEdit(args, std::cout, std::cerr);
}
