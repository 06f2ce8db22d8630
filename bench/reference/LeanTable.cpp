// For scale only: a lean streaming build of the population table (one read buffer,
// std::from_chars, std::to_chars, one large output buffer). Well-formed files only.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// pops[k] is the population of year start + k; no year is stored.
struct Patch {
  std::string name;
  double x = 0, y = 0;
  std::vector<double> pops;
};

// Writes the shortest text of 6 to 17 significant digits that reads back as the same double, and
// returns its end without adding a terminator. 0.5 stops at the first try. Seventeen digits
// suffice for any finite double, and the limit also ends the loop for nan, which never equals
// itself. The caller must provide 32 characters of room.
static char* Format(double value, char* out) {
  for (int precision = 6;; ++precision) {
    char* end = std::to_chars(out, out + 32, value, std::chars_format::general, precision).ptr;
    double back = 0;
    std::from_chars(out, end, back);
    if (back == value || precision == 17) return end;
  }
}

// std::from_chars does not skip blanks, hence the loop. It stops at the first character that
// cannot belong to the number, so "1000 10 900 1100" gives 1000; text without a number leaves 0.
static double Number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  double value = 0;
  std::from_chars(text.data() + i, text.data() + text.size(), value);
  return value;
}

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 1;
  std::fseek(file, 0, SEEK_END);
  std::string data(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  if (std::fread(&data[0], 1, data.size(), file) != data.size()) return 1;
  std::fclose(file);
  const long start = std::atol(argv[2]);
  const std::string delimiter = argv[3];

  size_t pos = 0;
  // Hands out views into data without copying, so data must stay unchanged while a line is in use.
  // At the end of the data it returns false and leaves the line as it was.
  auto next = [&](std::string_view& line) {
    if (pos >= data.size()) return false;
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    line = std::string_view(data).substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    return true;
  };
  std::vector<Patch> patches;
  std::string_view line;
  bool inList = false, closed = false;
  while (next(line)) {
    const bool marker = line.find(".KCH") != line.npos || line.find("Pop") != line.npos ||
                        line.find(".DCH") != line.npos;
    // The first marker line opens the patch list; after that, lines count as patches even without
    // a marker. Once Migration closes the list, closed keeps later lines containing "Pop" from
    // opening it again.
    if (inList || (!closed && marker)) {
      if (line.find("Migration") != line.npos) {
        closed = true;
        inList = false;
      } else {
        std::string_view f[3];
        int n = 0;
        size_t s = 0;
        while (n < 3 && s <= line.size()) {
          size_t e = line.find(',', s);
          if (e == line.npos) e = line.size();
          // Empty fields are skipped rather than counted, so "A,,5,6" yields A, 5 and 6.
          if (e > s) f[n++] = line.substr(s, e - s);
          s = e + 1;
        }
        patches.push_back({std::string(f[0]), Number(f[1]), Number(f[2]), {}});
        inList = true;
      }
    }
    if (line.find("Pop. ALL") != line.npos) break;
  }
  // The "Pop. ALL" block has one line per year, so its length gives the year count. The line that
  // ends the count is the first patch header, which the next loop uses.
  long years = 0;
  while (next(line) && line.find("Pop.") == line.npos) ++years;
  for (size_t block = 0; block < patches.size(); ++block) {
    // For "Pop. 12" the search stops at the dot, position 3; the rest is ". 12", and skipping one
    // character leaves " 12", read as 12. Numbers count from 1 in list order, so blocks may come
    // in any order.
    const size_t space = line.find_first_of(". ", line.find_first_not_of(". "));
    const long index = std::atol(std::string(line.substr(space)).c_str() + 1);
    Patch& patch = patches[static_cast<size_t>(index - 1)];
    patch.pops.clear();
    // The count is tested before a line is fetched, so a full block does not swallow the next
    // header.
    while (static_cast<long>(patch.pops.size()) < years && next(line)) {
      if (line.size() > 1) patch.pops.push_back(Number(line));
    }
    next(line);
  }
  std::vector<Patch*> order;
  for (Patch& patch : patches) order.push_back(&patch);
  // Sorts pointers, so the records themselves stay where they are.
  std::sort(order.begin(), order.end(), [](Patch* a, Patch* b) { return a->name < b->name; });
  std::vector<char> out(1 << 22);
  size_t used = 0;
  auto flush = [&] {
    std::fwrite(out.data(), 1, used, stdout);
    used = 0;
  };
  used = static_cast<size_t>(
      std::snprintf(out.data(), 64, "Populations loaded: %zu\n", patches.size()));
  for (long k = 0; k < years; ++k) {
    if (used > out.size() - (1 << 20)) flush();
    char* p = out.data() + used;
    p = std::to_chars(p, p + 24, start + k).ptr;
    std::memcpy(p, delimiter.data(), delimiter.size());
    p += delimiter.size();
    for (size_t i = 0; i < order.size(); ++i) {
      if (static_cast<long>(order[i]->pops.size()) <= k) continue;
      // One patch takes at most three numbers of 24 characters and two colons, 74 in all, plus the
      // delimiter. The reserve of 256 therefore covers short delimiters only. After a flush,
      // writing restarts at the front of the buffer.
      if (static_cast<size_t>(p - out.data()) > out.size() - 256) {
        used = static_cast<size_t>(p - out.data());
        flush();
        p = out.data();
      }
      p = Format(order[i]->x, p);
      *p++ = ':';
      p = Format(order[i]->y, p);
      *p++ = ':';
      p = Format(order[i]->pops[static_cast<size_t>(k)], p);
      if (i + 1 < order.size()) {
        std::memcpy(p, delimiter.data(), delimiter.size());
        p += delimiter.size();
      }
    }
    *p++ = '\n';
    // p runs ahead while a row is built; flush relies on used, so the two must be brought together
    // again here.
    used = static_cast<size_t>(p - out.data());
  }
  flush();
  return 0;
}
