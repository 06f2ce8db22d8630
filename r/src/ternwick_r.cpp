// The R side of Ternwick: one entry point that reads a table from model files into a
// data frame. The files are read on Ternwick's worker threads; only this thread
// touches R, before the reading (arguments) and after it (the data frame).

#include <cpp11/declarations.hpp>
#include <cpp11/doubles.hpp>
#include <cpp11/integers.hpp>
#include <cpp11/list.hpp>
#include <cpp11/strings.hpp>

#include <R_ext/Rdynload.h>
#include <R_ext/Utils.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/TTableReader.h"

// Jumps to R's handling of a user interrupt, as if it had come during R's own work.
extern "C" void Rf_onintr(void);

namespace {

using namespace ternwick;

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// Whether the user asked to stop: R's check runs inside its own top-level context,
// so an interrupt cannot jump over C++ frames.
bool Interrupted() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

// An element of the settings list by name, or R_NilValue.
SEXP Element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < Rf_xlength(list); ++i) {
    if (std::string(CHAR(STRING_ELT(names, i))) == name) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

double Number(SEXP list, const char* name) {
  SEXP value = Element(list, name);
  if (Rf_xlength(value) != 1 || !(Rf_isReal(value) || Rf_isInteger(value)) ||
      ISNAN(Rf_asReal(value))) {
    throw std::invalid_argument(std::string(name) + " must be one number");
  }
  return Rf_asReal(value);
}

std::string Text(SEXP list, const char* name) {
  SEXP value = Element(list, name);
  if (!Rf_isString(value) || Rf_xlength(value) != 1 || STRING_ELT(value, 0) == NA_STRING) {
    throw std::invalid_argument(std::string(name) + " must be one text");
  }
  return Rf_translateCharUTF8(STRING_ELT(value, 0));
}

long Whole(SEXP list, const char* name) {
  const double value = Number(list, name);
  if (value != std::floor(value) || std::fabs(value) > 9.007199254740992e15) {
    throw std::invalid_argument(std::string(name) + " must be a whole number");
  }
  return static_cast<long>(value);
}

TRangeSettings MakeSettings(SEXP list) {
  TRangeSettings settings;
  settings.startYear = Whole(list, "start_year");
  settings.SetProportion(Number(list, "proportion"), "proportion");
  settings.SetAxis(Text(list, "axis"), "axis");
  settings.SetSmoothing(Text(list, "smooth"), "smooth");
  if (Element(list, "clean") != R_NilValue) settings.SetClean(Whole(list, "clean"), "clean");
  settings.SetOccupiedAbove(Number(list, "occupied_above"), "occupied_above");
  if (Element(list, "cell_size") != R_NilValue) {
    settings.SetCellSize(Number(list, "cell_size"), "cell_size");
    settings.SetUnit(Text(list, "unit"), "unit");
  }
  SEXP yUp = Element(list, "y_up");
  if (!Rf_isLogical(yUp) || Rf_xlength(yUp) != 1 || LOGICAL(yUp)[0] == NA_LOGICAL) {
    throw std::invalid_argument("y_up must be TRUE or FALSE");
  }
  settings.yUp = LOGICAL(yUp)[0] != 0;
  return settings;
}

// A column as an R vector: whole numbers as integers when they all fit, numbers as
// doubles with NA for anything missing, texts as UTF-8 strings.
SEXP ColumnVector(const TTable::Column& column, size_t rows) {
  const R_xlen_t n = static_cast<R_xlen_t>(rows);
  if (column.kind == TCell::kText) {
    cpp11::writable::strings levels(static_cast<R_xlen_t>(column.levels.size()));
    for (size_t k = 0; k < column.levels.size(); ++k) {
      const std::string& level = column.levels[k];
      SET_STRING_ELT(levels, static_cast<R_xlen_t>(k),
                     Rf_mkCharLenCE(level.data(), static_cast<int>(level.size()), CE_UTF8));
    }
    cpp11::writable::strings out(n);
    for (R_xlen_t i = 0; i < n; ++i) {
      const int32_t code = column.codes[static_cast<size_t>(i)];
      SET_STRING_ELT(out, i, code < 0 ? NA_STRING : STRING_ELT(levels, code));
    }
    return out;
  }
  bool fits = column.kind == TCell::kWhole;
  for (size_t i = 0; fits && i < rows; ++i) {
    const double v = column.values[i];
    fits = std::isnan(v) || (v > std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max());
  }
  if (fits) {
    cpp11::writable::integers out(n);
    int* data = INTEGER(out);
    for (size_t i = 0; i < rows; ++i) {
      const double v = column.values[i];
      data[i] = std::isnan(v) ? NA_INTEGER : static_cast<int>(v);
    }
    return out;
  }
  cpp11::writable::doubles out(n);
  double* data = REAL(out);
  for (size_t i = 0; i < rows; ++i) {
    const double v = column.values[i];
    data[i] = std::isnan(v) ? NA_REAL : v;
  }
  return out;
}

SEXP DataFrame(const TTable& table) {
  cpp11::writable::list columns(static_cast<R_xlen_t>(table.columns.size()));
  cpp11::writable::strings names(static_cast<R_xlen_t>(table.columns.size()));
  for (size_t c = 0; c < table.columns.size(); ++c) {
    columns[static_cast<R_xlen_t>(c)] = ColumnVector(table.columns[c], table.rows);
    names[static_cast<R_xlen_t>(c)] = table.columns[c].name;
  }
  columns.names() = names;
  cpp11::writable::integers rowNames({NA_INTEGER, -static_cast<int>(table.rows)});
  columns.attr(R_RowNamesSymbol) = rowNames;
  columns.attr(R_ClassSymbol) = "data.frame";
  return columns;
}

const TRangeTable kTables[] = {TRangeTable::kLong, TRangeTable::kTotals, TRangeTable::kAbout,
                               TRangeTable::kPatchList, TRangeTable::kMetrics};

SEXP Read(SEXP paths, SEXP tableCode, SEXP settingsList, SEXP threadCount, SEXP stopAtFailure,
          bool& interrupted) {
  if (!Rf_isString(paths)) throw std::invalid_argument("path must be a character vector");
  std::vector<std::string> files;
  for (R_xlen_t i = 0; i < Rf_xlength(paths); ++i) {
    if (STRING_ELT(paths, i) == NA_STRING) throw std::invalid_argument("path holds NA");
    files.emplace_back(R_ExpandFileName(Rf_translateChar(STRING_ELT(paths, i))));
  }
  const int code = Rf_asInteger(tableCode);
  if (code < 0 || code >= static_cast<int>(sizeof kTables / sizeof kTables[0])) {
    throw std::invalid_argument("unknown table");
  }
  const TRangeSettings settings = MakeSettings(settingsList);
  const double threads = Rf_asReal(threadCount);
  if (ISNAN(threads) || threads < 1 || threads > 4096) {
    throw std::invalid_argument("threads must be a number from 1 to 4096");
  }
  TTableReader::Result result =
      TTableReader::Read(files, kTables[code], settings, static_cast<size_t>(threads),
                         Rf_asLogical(stopAtFailure) == TRUE, Interrupted);
  if (result.interrupted) {
    interrupted = true;
    return R_NilValue;
  }
  cpp11::writable::strings notes(static_cast<R_xlen_t>(result.notes.size()));
  for (size_t i = 0; i < result.notes.size(); ++i) {
    notes[static_cast<R_xlen_t>(i)] = result.notes[i];
  }
  cpp11::writable::strings failed(static_cast<R_xlen_t>(result.failures.size()));
  cpp11::writable::strings messages(static_cast<R_xlen_t>(result.failures.size()));
  for (size_t i = 0; i < result.failures.size(); ++i) {
    failed[static_cast<R_xlen_t>(i)] = result.failures[i].file;
    messages[static_cast<R_xlen_t>(i)] = result.failures[i].message;
  }
  cpp11::writable::list out({DataFrame(result.table), notes, failed, messages});
  out.names() = {"table", "notes", "failed", "messages"};
  return out;
}

}  // namespace

// .Call entry: list(table, notes, failed, messages). Library failures become R errors
// with the library's message; an interrupt during the reading stops the reading and
// then reaches R as an interrupt.
extern "C" SEXP ternwick_read(SEXP paths, SEXP table, SEXP settings, SEXP threads,
                              SEXP stopAtFailure) {
  SEXP result = R_NilValue;
  bool interrupted = false;
  SEXP unwind = R_NilValue;
  char message[8192] = "";
  try {
    result = Read(paths, table, settings, threads, stopAtFailure, interrupted);
  } catch (cpp11::unwind_exception& e) {
    unwind = e.token;
  } catch (const std::bad_alloc&) {
    std::snprintf(message, sizeof message, "Out of memory");
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    std::snprintf(message, sizeof message, "Unknown failure");
  }
  // Every C++ object of the call is gone before R may jump.
  if (message[0] != '\0') Rf_errorcall(R_NilValue, "%s", message);
  if (unwind != R_NilValue) R_ContinueUnwind(unwind);
  if (interrupted) Rf_onintr();
  return result;
}

extern "C" void R_init_ternwick(DllInfo* dll) {
  static const R_CallMethodDef methods[] = {
      {"ternwick_read", reinterpret_cast<DL_FUNC>(&ternwick_read), 5}, {nullptr, nullptr, 0}};
  R_registerRoutines(dll, nullptr, methods, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
