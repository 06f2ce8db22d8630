// For scale only: a straightforward build of the population table, written the
// obvious way (std::getline, std::map look-ups for every patch and year, std::ostream
// number formatting). Handles well-formed model files only.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Populations are keyed by calendar year, so the first and last keys give the patch's span.
struct Patch {
  double x = 0, y = 0;
  std::map<long, double> years;
};

// Raises the precision until the text reads back as the same double: 1234567 gives "1.23457e+06"
// at 6 digits, which reads back as 1234570, and "1234567" at 7. Each try needs a new stream, since
// text would otherwise pile up.
static std::string Format(double value) {
  for (int precision = 6;; ++precision) {
    std::ostringstream text;
    text.precision(precision);
    text << value;
    if (std::strtod(text.str().c_str(), nullptr) == value || precision == 17) return text.str();
  }
}

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  std::ifstream in(argv[1]);
  const long start = std::atol(argv[2]);
  const std::string delimiter = argv[3];
  std::map<std::string, Patch> patches;
  std::map<long, std::string> index;
  std::string line;
  bool inList = false, closed = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool marker = line.find(".KCH") != std::string::npos ||
                        line.find("Pop") != std::string::npos ||
                        line.find(".DCH") != std::string::npos;
    // Starts at the first marker line and then takes lines as patches until Migration; closed
    // stops a later "Pop" line from starting the list again.
    if (inList || (!closed && marker)) {
      if (line.find("Migration") != std::string::npos) {
        closed = true;
        inList = false;
      } else {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) {
          if (!field.empty()) fields.push_back(field);
        }
        Patch& patch = patches[fields[0]];
        patch.x = std::atof(fields[1].c_str());
        patch.y = std::atof(fields[2].c_str());
        // Keys count from 1 in list order, linking the number in a block header to a name. Names
        // have to differ, because patches holds one record per name and its size sets the number
        // of blocks read.
        index[static_cast<long>(index.size()) + 1] = fields[0];
        inList = true;
      }
    }
    if (line.find("Pop. ALL") != std::string::npos) break;
  }
  // Counts the lines of the "Pop. ALL" block; line is left holding the first patch header for the
  // loop below.
  long years = 0;
  while (std::getline(in, line) && line.find("Pop.") == std::string::npos) ++years;
  for (size_t block = 0; block < patches.size(); ++block) {
    std::stringstream header(line);
    std::string word;
    // The second read overwrites the first: for "Pop. 12", word ends as "12".
    header >> word >> word;
    Patch& patch = patches[index[std::atol(word.c_str())]];
    for (long k = 0; k < years;) {
      std::getline(in, line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() <= 1) continue;
      // std::atof stops after the first number, so the statistics behind it on the line are
      // ignored.
      patch.years[start + k] = std::atof(line.c_str());
      ++k;
    }
    std::getline(in, line);
  }
  // Finds the earliest and latest year over patches that have years. Until any is set, low and
  // high hold no real year, so the first such patch supplies both.
  long low = 0, high = -1;
  bool any = false;
  for (const auto& entry : patches) {
    if (entry.second.years.empty()) continue;
    if (!any || entry.second.years.begin()->first < low) low = entry.second.years.begin()->first;
    if (!any || entry.second.years.rbegin()->first > high)
      high = entry.second.years.rbegin()->first;
    any = true;
  }
  std::cout << "Populations loaded: " << patches.size() << "\n";
  std::vector<std::string> names;
  // The map iterates in name order, which fixes the order of the columns.
  for (const auto& entry : patches) names.push_back(entry.first);
  for (long year = low; any && year <= high; ++year) {
    std::cout << year << delimiter;
    for (size_t i = 0; i < names.size(); ++i) {
      const Patch& patch = patches[names[i]];
      const auto it = patch.years.find(year);
      if (it == patch.years.end()) continue;
      std::cout << Format(patch.x) << ":" << Format(patch.y) << ":" << Format(it->second);
      if (i + 1 < names.size()) std::cout << delimiter;
    }
    // std::endl flushes the stream after each year, which is part of this build's cost.
    std::cout << std::endl;
  }
  return 0;
}
