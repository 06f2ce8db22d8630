/*
 * Turns typed cells into CSV, TSV or JSON text. A table's text is made in three steps, Header
 * once, Row for each row and Footer once, and the brackets that the first opens are closed by the
 * last. All three choose their JSON layout by the same two facts, whether the table is a record
 * table and whether the run is a batch, so a change to one layout has to be carried through each
 * of them. Catalog and Tables describe the tables themselves; they build a complete small document
 * through Listing, with the same two cell writers that Row uses.
 */
#include "app/TTableFormat.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "model/TNumberTools.h"
#include "model/TTextTools.h"

namespace ternwick {

namespace {

// Returns the quoted text as a new string, so that it can stand inside the + chains of Header and
// Row.
std::string JsonString(std::string_view text) {
  std::string quoted;
  TTextTools::AppendJsonString(quoted, text);
  return quoted;
}

// JSON has no NaN or infinity, so such a number becomes null, just like a missing cell. A logical
// keeps its value in `whole`, where anything but 0 is true.
void AppendJson(std::string& text, const TCell& cell) {
  switch (cell.kind) {
    case TCell::kLogical:
      text += cell.whole != 0 ? "true" : "false";
      break;
    case TCell::kWhole:
      text += std::to_string(cell.whole);
      break;
    case TCell::kNumber:
      if (std::isfinite(cell.number)) {
        TNumberTools::AppendShortest(text, cell.number);
      } else {
        text += "null";
      }
      break;
    case TCell::kText:
      text += JsonString(cell.text);
      break;
    case TCell::kMissing:
      text += "null";
      break;
  }
}

// NaN and missing cells both become an unquoted NA. Unlike in JSON, an infinity is not replaced
// here but goes on to AppendShortest.
void AppendDelimited(std::string& text, const TCell& cell, char separator) {
  switch (cell.kind) {
    case TCell::kLogical:
      text += cell.whole != 0 ? "TRUE" : "FALSE";
      break;
    case TCell::kWhole:
      text += std::to_string(cell.whole);
      break;
    case TCell::kNumber:
      if (std::isnan(cell.number)) {
        text += "NA";
      } else {
        TNumberTools::AppendShortest(text, cell.number);
      }
      break;
    case TCell::kMissing:
      text += "NA";
      break;
    case TCell::kText: {
      const std::string utf8 = TTextTools::ToUtf8(cell.text);
      // Text is quoted only when it holds a quote, a line break or the separator in use, and inner
      // quotes are doubled: a"b becomes "a""b". A comma thus needs quotes in CSV but not in TSV.
      if (utf8.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) {
        text += utf8;
      } else {
        text += '"';
        for (const char c : utf8) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
      }
      break;
    }
  }
}

// A small listing in CSV, TSV or JSON (one object a row): `names` its columns, `rows`
// their cells.
std::string Listing(TFormat format, const std::vector<const char*>& names,
                    const std::vector<std::vector<TCell>>& rows) {
  std::string text;
  const char separator = format == TFormat::kTsv ? '\t' : ',';
  if (format == TFormat::kJson) {
    text = "[";
  } else {
    for (size_t i = 0; i < names.size(); ++i) {
      (text += i > 0 ? std::string(1, separator) : "") += names[i];
    }
    text += '\n';
  }
  bool first = true;
  for (const std::vector<TCell>& cells : rows) {
    if (format == TFormat::kJson) {
      text += first ? "\n  {" : ",\n  {";
      // Cells are matched to names by position, so a row needs at least as many cells as there are
      // names.
      for (size_t i = 0; i < names.size(); ++i) {
        text += std::string(i > 0 ? ", \"" : "\"") + names[i] + "\": ";
        AppendJson(text, cells[i]);
      }
      text += "}";
    } else {
      for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += separator;
        AppendDelimited(text, cells[i], separator);
      }
      text += '\n';
    }
    first = false;
  }
  // With no rows this directly follows the opening bracket, which still gives a valid, empty list.
  if (format == TFormat::kJson) text += "\n]\n";
  return text;
}

}  // namespace

// Keeps a reference to `options`, which must therefore outlive this object. The body reads
// `table_` because `table` has already been moved from.
TTableFormat::TTableFormat(const TRangeOptions& options, TTableDeclaration table)
    : options_(options), table_(std::move(table)) {
  if (options.batch && !table_.record) columns_.push_back("file");
  for (const TTableColumn& column : table_.columns) columns_.push_back(column.name);
}

// `extraSettings` is pasted unchanged behind the last setting, so it must be empty or bring its
// own leading comma. CSV and TSV ignore it.
std::string TTableFormat::Header(const std::string& extraSettings) const {
  if (Json()) {
    // A single record stands alone; the records of a batch share one list, which Footer closes.
    if (Records()) return options_.batch ? "[" : "";
    std::string text = "{\n";
    if (!options_.batch) text += "  \"file\": " + JsonString(options_.file) + ",\n";
    text += "  \"start_year\": " + std::to_string(options_.settings.startYear) +
            ",\n  \"table\": " + JsonString(table_.name) + ",\n  \"settings\": {\"proportion\": ";
    TNumberTools::AppendShortest(text, options_.settings.proportion);
    text += std::string(", \"axis\": \"") + (options_.settings.axis == Axis::X ? "X" : "Y") +
            "\", \"smooth\": " + JsonString(options_.settings.smooth) + ", \"clean\": " +
            (options_.settings.clean ? std::to_string(options_.settings.cleanRun) : "null") +
            ", \"occupied_above\": ";
    TNumberTools::AppendShortest(text, options_.settings.occupiedAbove);
    text += ", \"unit\": " +
            JsonString(options_.settings.scaled ? options_.settings.UnitName() : "map units") +
            ", \"cell_size\": ";
    // cell_size is null when the run is unscaled, as "clean" is when cleaning is off, so both keys
    // are present either way.
    if (options_.settings.scaled) {
      TNumberTools::AppendShortest(text, options_.settings.cellSize);
    } else {
      text += "null";
    }
    text += std::string(", \"y_up\": ") + (options_.settings.yUp ? "true" : "false") +
            extraSettings + "},\n  \"rows\": [";
    return text;
  }
  std::string text;
  const char separator = options_.format == TFormat::kTsv ? '\t' : ',';
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) text += separator;
    text += columns_[i];
  }
  return text + '\n';
}

// With no rows the bracket closes right behind the one Header opened, giving [] for records of a
// batch and "rows": [] for other tables.
std::string TTableFormat::Footer(bool anyRow) const {
  if (!Json()) return "";
  if (Records()) return options_.batch ? (anyRow ? "\n]\n" : "]\n") : "";
  return anyRow ? "\n  ]\n}\n" : "]\n}\n";
}

void TTableFormat::Row(std::string& text, const std::string& file,
                       const std::vector<TCell>& cells) const {
  // This must stay the same condition as in the constructor, or the names would shift by one
  // against the values.
  const bool withFile = options_.batch && !Records();
  if (Json()) {
    // A single record is the one JSON row without a leading comma, since no list surrounds it.
    text += Records() ? (options_.batch ? ",\n  {" : "{") : ",\n    {";
    size_t column = 0;
    if (withFile) {
      text += "\"file\": " + JsonString(file);
      ++column;
    }
    // `column` runs one ahead of `i` once the file has been written: cells[0] is then named by
    // columns_[1], otherwise by columns_[0].
    for (size_t i = 0; i < cells.size(); ++i, ++column) {
      text += (column > 0 ? ", \"" : "\"") + columns_[column] + "\": ";
      AppendJson(text, cells[i]);
    }
    text += Records() && !options_.batch ? "}\n" : "}";
    return;
  }
  const char separator = options_.format == TFormat::kTsv ? '\t' : ',';
  if (withFile) {
    AppendDelimited(text, TCell::Text(file), separator);
    text += separator;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) text += separator;
    AppendDelimited(text, cells[i], separator);
  }
  text += '\n';
}

TTableFormat TTableFormat::For(const TRangeOptions& options) {
  return TTableFormat(options, options.Shown());
}

std::string TTableFormat::Catalog(TFormat format) {
  std::vector<std::vector<TCell>> rows;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    for (const TTableColumn& column : table.columns) {
      rows.push_back({TCell::Text(table.name), TCell::Text(column.name),
                      TCell::Text(TTableCatalog::TypeName(column)),
                      TCell::Text(TTableCatalog::UnitName(column.unit)),
                      TCell::Text(column.meaning)});
    }
  }
  return Listing(format, {"table", "column", "type", "unit", "meaning"}, rows);
}

std::string TTableFormat::Tables(TFormat format) {
  std::vector<std::vector<TCell>> rows;
  // The cells are views: the joined arguments live here until the listing is made.
  std::vector<std::string> joined(TTableCatalog::All().size());
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    // One row is added per table, so rows.size() is the index of the current table. `joined` has
    // its full size from the start because growing it could move the strings and leave the views
    // in earlier rows dangling.
    std::string& arguments = joined[rows.size()];
    for (const std::string& argument : table.arguments) {
      arguments += (arguments.empty() ? "" : " ") + argument;
    }
    // The order must match the names passed to Listing below. The arguments use Text, so a table
    // without any gets an empty text and not NA.
    rows.push_back({TCell::Text(table.name), TCell::TextOrMissing(table.option),
                    TCell::TextOrMissing(table.help), TCell::TextOrMissing(table.function),
                    TCell::TextOrMissing(table.title), TCell::Text(arguments),
                    TCell::Whole(static_cast<long>(table.keys)), TCell::Logical(table.summarised),
                    TCell::Text(table.meaning)});
  }
  return Listing(format,
                 {"table", "option", "help", "function", "title", "arguments", "keys", "summarised",
                  "meaning"},
                 rows);
}

}  // namespace ternwick
