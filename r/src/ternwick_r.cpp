// The R side of Ternwick: one entry point that reads a table from model files into a
// data frame. The files are read on Ternwick's worker threads; only this thread
// touches R, before the reading (arguments) and after it (the data frame).

// cpp11 first: it brings R's own headers, which the R_ext ones below need.
#include <cpp11/declarations.hpp>
#include <cpp11/doubles.hpp>
#include <cpp11/integers.hpp>
#include <cpp11/list.hpp>
#include <cpp11/logicals.hpp>
#include <cpp11/strings.hpp>
// clang-format off
#include <R_ext/Altrep.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Utils.h>
// clang-format on

#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/TTextTools.h"
#include "model/TWorkers.h"
#include "pictures/TRangePictures.h"
#include "studies/TNetcdfStudy.h"
#include "tables/TTableReader.h"
#include "writer/TDesign.h"
#include "writer/TModelEditor.h"

// Jumps to R's handling of a user interrupt, as if it had come during R's own work.
extern "C" void Rf_onintr(void);

namespace {

using namespace ternwick;

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// Whether the user asked to stop: R's check runs inside its own top-level context,
// so an interrupt cannot jump over C++ frames.
bool Interrupted() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

// The bytes of a path as the system names the file, which is what R's file functions
// (file.exists) open: a native or "bytes" string as it is, whatever its bytes; a
// UTF-8 string as it is in a UTF-8 or C locale, where the names on disk are UTF-8; a
// Latin-1 string as UTF-8 there; and other marked strings in the native encoding.
std::string NativePath(SEXP path) {
  const cetype_t encoding = Rf_getCharCE(path);
  if (encoding == CE_NATIVE || encoding == CE_BYTES) return CHAR(path);
  const std::string codeset = nl_langinfo(CODESET);
  const bool utf8Names = codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
  if (encoding == CE_UTF8 && utf8Names) return CHAR(path);
  if (encoding == CE_LATIN1 && utf8Names) {
    return cpp11::safe[Rf_reEnc](CHAR(path), CE_LATIN1, CE_UTF8, 1);
  }
  return cpp11::safe[Rf_translateChar](path);
}

// An element of the settings list by name, or R_NilValue.
SEXP Element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(list) != VECSXP || TYPEOF(names) != STRSXP) {
    throw TArgumentError("the settings must be a named list");
  }
  for (R_xlen_t i = 0; i < Rf_xlength(list); ++i) {
    if (std::string(CHAR(STRING_ELT(names, i))) == name) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

double Number(SEXP list, const char* name) {
  SEXP value = Element(list, name);
  // Read directly: Rf_asReal may warn, and a warning may be an error that jumps.
  if (Rf_xlength(value) == 1 && Rf_isReal(value) && !ISNAN(REAL(value)[0])) return REAL(value)[0];
  if (Rf_xlength(value) == 1 && Rf_isInteger(value) && INTEGER(value)[0] != NA_INTEGER) {
    return INTEGER(value)[0];
  }
  throw TArgumentError(std::string(name) + " must be one number");
}

std::string Text(SEXP list, const char* name) {
  SEXP value = Element(list, name);
  if (!Rf_isString(value) || Rf_xlength(value) != 1 || STRING_ELT(value, 0) == NA_STRING) {
    throw TArgumentError(std::string(name) + " must be one text");
  }
  return cpp11::safe[Rf_translateCharUTF8](STRING_ELT(value, 0));
}

long Whole(SEXP list, const char* name) {
  const double value = Number(list, name);
  if (value != std::floor(value) || std::fabs(value) > 9.007199254740992e15) {
    throw TArgumentError(std::string(name) + " must be a whole number");
  }
  return static_cast<long>(value);
}

// The numbers of a numeric vector (NA as NaN). Throws TArgumentError naming `label` for
// anything else.
std::vector<double> Numbers(SEXP vector, const char* label) {
  if (!Rf_isReal(vector) && !Rf_isInteger(vector)) {
    throw TArgumentError(std::string(label) + " must be NULL or numbers");
  }
  std::vector<double> values;
  for (R_xlen_t i = 0; i < Rf_xlength(vector); ++i) {
    values.push_back(Rf_isReal(vector)                  ? REAL(vector)[i]
                     : INTEGER(vector)[i] == NA_INTEGER ? NA_REAL
                                                        : static_cast<double>(INTEGER(vector)[i]));
  }
  return values;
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
  if (Element(list, "order") != R_NilValue) settings.SetOrder(Text(list, "order"), "order");
  if (Element(list, "aoo_cell") != R_NilValue) {
    settings.SetAooCell(Number(list, "aoo_cell"), "aoo_cell");
  }
  if (Element(list, "quantiles") != R_NilValue) {
    settings.SetQuantiles(Numbers(Element(list, "quantiles"), "quantiles"), "quantiles");
  }
  if (Element(list, "along") != R_NilValue) settings.SetAlong(Number(list, "along"), "along");
  SEXP thresholds = Element(list, "thresholds");
  if (thresholds != R_NilValue)
    settings.SetThresholds(Numbers(thresholds, "thresholds"), "thresholds");
  // The threat's settings name the package's arguments in messages about a file.
  settings.generationLabel = "generation_time";
  settings.yearsPerStepLabel = "years_per_step";
  SEXP generation = Element(list, "generation_time");
  if (Rf_isString(generation) && Rf_xlength(generation) == 1) {
    settings.SetGenerationTime(Text(list, "generation_time"), "generation_time");
  } else if (generation != R_NilValue) {
    settings.SetGenerationTime(Number(list, "generation_time"), "generation_time");
  }
  if (Element(list, "mature_share") != R_NilValue) {
    settings.SetMatureShare(Number(list, "mature_share"), "mature_share");
  }
  if (Element(list, "years_per_step") != R_NilValue) {
    settings.SetYearsPerStep(Number(list, "years_per_step"), "years_per_step");
  }
  SEXP yUp = Element(list, "y_up");
  if (!Rf_isLogical(yUp) || Rf_xlength(yUp) != 1 || LOGICAL(yUp)[0] == NA_LOGICAL) {
    throw TArgumentError("y_up must be TRUE or FALSE");
  }
  settings.yUp = LOGICAL(yUp)[0] != 0;
  return settings;
}

// Columns are handed to R without a copy, as R's ALTREP lets a package hold a vector:
// numbers stay in the memory the reader filled, and a text column stays as codes into
// its distinct texts (a patch name over a million rows is one string, and R's garbage
// collector walks the few texts, not a million references). R reads and writes the
// numbers in place. A text column becomes an ordinary character vector, once, at the
// first use that needs R's own layout (writing to it, most sorting and matching).
// saveRDS() writes every column as an ordinary vector, so reading it back needs no
// ternwick.
//
// R's collector does not see memory held this way, so the package counts it and
// collects, as R itself does when its own heap grows. A table is best read into memory
// that an earlier table gave back: memory the process never used costs the system more
// than the reading (twice the time of a 2-million-row read on a virtual machine). So
// when the held memory and the new table would pass gCollectAbove, a collection runs
// first, and the tables no longer used give theirs back. A collection that gives back
// less than the new table needs (the tables are still in use) raises gCollectAbove to
// the memory in use and as much again (kCollectFloor at least), so that a session
// holding many tables is collected seldom, as R's own heap grows. R's API, and so this count: this thread only.
size_t gHeldBytes = 0;
const size_t kCollectFloor = size_t{256} << 20;
size_t gCollectAbove = kCollectFloor;

// Collects R's garbage before a table of `bytes` is handed out, when the held memory
// and the table would pass gCollectAbove (see above).
void CollectBefore(size_t bytes) {
  if (gHeldBytes + bytes <= gCollectAbove) return;
  const size_t before = gHeldBytes;
  cpp11::safe[R_gc]();
  const size_t freed = before - std::min(before, gHeldBytes);
  gCollectAbove = freed >= bytes ? std::max(kCollectFloor, gHeldBytes + bytes)
                                 : gHeldBytes + bytes + std::max(kCollectFloor, gHeldBytes);
}

struct Held {
  TTable::Cells<double> reals;
  TTable::Cells<int> integers;
  TTable::Cells<int32_t> codes;
  size_t Bytes() const {
    return reals.size() * sizeof(double) + integers.size() * sizeof(int) +
           codes.size() * sizeof(int32_t);
  }
};

R_altrep_class_t gRealColumn;
R_altrep_class_t gIntegerColumn;
R_altrep_class_t gTextColumn;

// data1: an external pointer to the held memory (for a text column keeping its texts,
// a character vector, alive); data2: a text column's ordinary vector once made.
Held* HeldOf(SEXP x) { return static_cast<Held*>(R_ExternalPtrAddr(R_altrep_data1(x))); }

void FreeHeld(SEXP pointer) {
  Held* held = static_cast<Held*>(R_ExternalPtrAddr(pointer));
  if (held == nullptr) return;
  gHeldBytes -= std::min(gHeldBytes, held->Bytes());
  delete held;
  R_ClearExternalPtr(pointer);
}

R_xlen_t RealLength(SEXP x) { return static_cast<R_xlen_t>(HeldOf(x)->reals.size()); }
void* RealDataptr(SEXP x, Rboolean) { return HeldOf(x)->reals.data(); }
const void* RealDataptrOrNull(SEXP x) { return HeldOf(x)->reals.data(); }
double RealElt(SEXP x, R_xlen_t i) { return HeldOf(x)->reals[static_cast<size_t>(i)]; }

R_xlen_t IntegerLength(SEXP x) { return static_cast<R_xlen_t>(HeldOf(x)->integers.size()); }
void* IntegerDataptr(SEXP x, Rboolean) { return HeldOf(x)->integers.data(); }
const void* IntegerDataptrOrNull(SEXP x) { return HeldOf(x)->integers.data(); }
int IntegerElt(SEXP x, R_xlen_t i) { return HeldOf(x)->integers[static_cast<size_t>(i)]; }

SEXP LevelsOf(SEXP x) { return R_ExternalPtrProtected(R_altrep_data1(x)); }

R_xlen_t TextLength(SEXP x) {
  SEXP made = R_altrep_data2(x);
  return made != R_NilValue ? XLENGTH(made) : static_cast<R_xlen_t>(HeldOf(x)->codes.size());
}

SEXP TextElt(SEXP x, R_xlen_t i) {
  SEXP made = R_altrep_data2(x);
  if (made != R_NilValue) return STRING_ELT(made, i);
  const int32_t code = HeldOf(x)->codes[static_cast<size_t>(i)];
  return code < 0 ? NA_STRING : STRING_ELT(LevelsOf(x), code);
}

SEXP Materialize(SEXP x) {
  SEXP made = R_altrep_data2(x);
  if (made != R_NilValue) return made;
  Held* held = HeldOf(x);
  const R_xlen_t n = static_cast<R_xlen_t>(held->codes.size());
  SEXP levels = LevelsOf(x);
  made = PROTECT(Rf_allocVector(STRSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    const int32_t code = held->codes[static_cast<size_t>(i)];
    SET_STRING_ELT(made, i, code < 0 ? NA_STRING : STRING_ELT(levels, code));
  }
  R_set_altrep_data2(x, made);
  UNPROTECT(1);
  gHeldBytes -= std::min(gHeldBytes, held->Bytes());
  TTable::Cells<int32_t>().swap(held->codes);
  return made;
}

void* TextDataptr(SEXP x, Rboolean) { return DATAPTR(Materialize(x)); }

const void* TextDataptrOrNull(SEXP x) {
  SEXP made = R_altrep_data2(x);
  return made == R_NilValue ? nullptr : DATAPTR(made);
}

void TextSetElt(SEXP x, R_xlen_t i, SEXP value) { SET_STRING_ELT(Materialize(x), i, value); }

Rboolean Inspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  Rprintf("ternwick column of %ld values\n", static_cast<long>(XLENGTH(x)));
  return TRUE;
}

void RegisterColumns(DllInfo* dll) {
  gRealColumn = R_make_altreal_class("ternwick_real", "ternwick", dll);
  R_set_altrep_Length_method(gRealColumn, RealLength);
  R_set_altrep_Inspect_method(gRealColumn, Inspect);
  R_set_altvec_Dataptr_method(gRealColumn, RealDataptr);
  R_set_altvec_Dataptr_or_null_method(gRealColumn, RealDataptrOrNull);
  R_set_altreal_Elt_method(gRealColumn, RealElt);

  gIntegerColumn = R_make_altinteger_class("ternwick_integer", "ternwick", dll);
  R_set_altrep_Length_method(gIntegerColumn, IntegerLength);
  R_set_altrep_Inspect_method(gIntegerColumn, Inspect);
  R_set_altvec_Dataptr_method(gIntegerColumn, IntegerDataptr);
  R_set_altvec_Dataptr_or_null_method(gIntegerColumn, IntegerDataptrOrNull);
  R_set_altinteger_Elt_method(gIntegerColumn, IntegerElt);

  gTextColumn = R_make_altstring_class("ternwick_text", "ternwick", dll);
  R_set_altrep_Length_method(gTextColumn, TextLength);
  R_set_altrep_Inspect_method(gTextColumn, Inspect);
  R_set_altvec_Dataptr_method(gTextColumn, TextDataptr);
  R_set_altvec_Dataptr_or_null_method(gTextColumn, TextDataptrOrNull);
  R_set_altstring_Elt_method(gTextColumn, TextElt);
  R_set_altstring_Set_elt_method(gTextColumn, TextSetElt);
}

// An R vector holding `held` (which it takes) as a column of `kind`; `levels` are a
// text column's texts.
SEXP HeldVector(R_altrep_class_t kind, std::unique_ptr<Held> held, SEXP levels) {
  // Each call may fail in R (out of memory); cpp11::safe turns that into a C++
  // exception, so `held` is freed by its owner until the finalizer owns it.
  const size_t bytes = held->Bytes();
  cpp11::sexp pointer = cpp11::safe[R_MakeExternalPtr](held.get(), R_NilValue, levels);
  cpp11::safe[R_RegisterCFinalizerEx](pointer, FreeHeld, TRUE);
  held.release();
  gHeldBytes += bytes;
  return cpp11::safe[R_new_altrep](kind, pointer, R_NilValue);
}

// Whether a column of whole numbers fits R's integers (NA aside).
bool FitsIntegers(const TTable::Column& column) {
  if (column.kind != TCell::kWhole) return false;
  for (const int64_t v : column.wholes) {
    if (v != TTable::kMissingWhole &&
        !(v > std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) {
      return false;
    }
  }
  return true;
}

// A number column made ready for R: NA for anything missing, as integers, as doubles
// made from whole numbers too large for them, or in place as doubles. Touches no R
// object, so it may run on any thread.
std::unique_ptr<Held> Prepare(TTable::Column& column) {
  std::unique_ptr<Held> held(new Held);
  if (FitsIntegers(column)) {
    held->integers.resize(column.wholes.size());
    for (size_t i = 0; i < column.wholes.size(); ++i) {
      const int64_t v = column.wholes[i];
      held->integers[i] = v == TTable::kMissingWhole ? NA_INTEGER : static_cast<int>(v);
    }
    TTable::Cells<int64_t>().swap(column.wholes);
  } else if (column.kind == TCell::kWhole) {
    held->reals.resize(column.wholes.size());
    for (size_t i = 0; i < column.wholes.size(); ++i) {
      const int64_t v = column.wholes[i];
      held->reals[i] = v == TTable::kMissingWhole ? NA_REAL : static_cast<double>(v);
    }
    TTable::Cells<int64_t>().swap(column.wholes);
  } else {
    for (double& v : column.values) {
      if (std::isnan(v)) v = NA_REAL;
    }
    held->reals = std::move(column.values);
  }
  return held;
}

// The level strings of every text column of `table` (R_NilValue for the others), each
// kept by `columns` at its column's place until that place is filled.
std::vector<SEXP> TextLevels(const TTable& table, cpp11::writable::list& columns) {
  std::vector<SEXP> levels(table.columns.size(), R_NilValue);
  for (size_t c = 0; c < table.columns.size(); ++c) {
    const TTable::Column& column = table.columns[c];
    if (column.kind != TCell::kText) continue;
    cpp11::writable::strings texts(static_cast<R_xlen_t>(column.levels.size()));
    for (size_t k = 0; k < column.levels.size(); ++k) {
      const std::string& level = column.levels[k];
      SET_STRING_ELT(
          texts, static_cast<R_xlen_t>(k),
          cpp11::safe[Rf_mkCharLenCE](level.data(), static_cast<int>(level.size()), CE_UTF8));
    }
    columns[static_cast<R_xlen_t>(c)] = texts;
    levels[c] = texts;
  }
  return levels;
}

// The R vector of `column`, of `rows` rows: logical and empty columns as ordinary
// vectors, the others as ALTREP vectors that take over the column's memory (`prepared`
// for a number column, the codes and `levels` for a text column).
SEXP ColumnVector(TTable::Column& column, size_t rows, std::unique_ptr<Held>& prepared,
                  SEXP levels) {
  if (column.kind == TCell::kLogical) {
    // Logical columns are few and short (the patch list): an ordinary vector.
    cpp11::sexp logical = cpp11::safe[Rf_allocVector](LGLSXP, static_cast<R_xlen_t>(rows));
    int* cells = LOGICAL(logical);
    for (size_t r = 0; r < rows; ++r) {
      const int64_t v = column.wholes[r];
      cells[r] = v == TTable::kMissingWhole ? NA_LOGICAL : static_cast<int>(v != 0);
    }
    return logical;
  }
  if (rows == 0) {
    return cpp11::safe[Rf_allocVector](column.kind == TCell::kText ? STRSXP
                                       : FitsIntegers(column)      ? INTSXP
                                                                   : REALSXP,
                                       0);
  }
  if (column.kind == TCell::kText) {
    std::unique_ptr<Held> held(new Held);
    held->codes = std::move(column.codes);
    return HeldVector(gTextColumn, std::move(held), levels);
  }
  const bool integers = !prepared->integers.empty();
  return HeldVector(integers ? gIntegerColumn : gRealColumn, std::move(prepared), R_NilValue);
}

// The table as a data frame, its memory moved into the columns: whole numbers as
// integers when they all fit, numbers as doubles, texts as strings. For a large table a
// helper thread makes the number columns ready while this thread makes the texts. Every
// R call here goes through cpp11's unwind protection: an R error (a name holding a NUL
// byte, memory running out) becomes a C++ exception that joins the helper and frees the
// table on its way out, and R's own jump resumes only after that (ternwick_read). The
// data frame comes back protected: the caller allocates its result list around it.
cpp11::sexp DataFrame(TTable& table) {
  const size_t width = table.columns.size();
  cpp11::writable::list columns(static_cast<R_xlen_t>(width));
  cpp11::writable::strings names(static_cast<R_xlen_t>(width));
  size_t bytes = 0;
  for (const TTable::Column& column : table.columns) {
    bytes += column.values.size() * sizeof(double) + column.wholes.size() * sizeof(int64_t) +
             column.codes.size() * sizeof(int32_t);
  }
  CollectBefore(bytes);

  std::vector<std::unique_ptr<Held>> prepared(width);
  auto prepareAll = [&](size_t) {
    for (size_t c = 0; c < width; ++c) {
      const TCell::Kind kind = table.columns[c].kind;
      if (kind != TCell::kText && kind != TCell::kLogical) prepared[c] = Prepare(table.columns[c]);
    }
  };
  TWorkers helper;  // joined before anything here may leave the function
  if (table.rows >= 100000) {
    helper.Start(1, prepareAll, TWorkers::TRefusal::kRunHere);
  } else {
    prepareAll(0);
  }
  const std::vector<SEXP> levels = TextLevels(table, columns);
  helper.Join();
  for (size_t c = 0; c < width; ++c) {
    names[static_cast<R_xlen_t>(c)] = table.columns[c].name;
    columns[static_cast<R_xlen_t>(c)] =
        ColumnVector(table.columns[c], table.rows, prepared[c], levels[c]);
  }
  columns.names() = names;
  cpp11::writable::integers rowNames({NA_INTEGER, -static_cast<int>(table.rows)});
  columns.attr(R_RowNamesSymbol) = rowNames;
  columns.attr(R_ClassSymbol) = "data.frame";
  return cpp11::sexp(static_cast<SEXP>(columns));
}

// The argument `value` as one number: a double vector of length one (the R side makes it
// so), read without Rf_asReal, whose coercion warnings become errors under
// options(warn = 2) and would jump over this C++ frame.
double OneNumber(SEXP value, const char* what) {
  if (TYPEOF(value) != REALSXP || XLENGTH(value) != 1 || ISNAN(REAL(value)[0])) {
    throw TArgumentError(std::string(what) + " must be one number");
  }
  return REAL(value)[0];
}

// The argument `value` as TRUE or FALSE, without Rf_asLogical (see OneNumber).
bool OneLogical(SEXP value, const char* what) {
  if (TYPEOF(value) != LGLSXP || XLENGTH(value) != 1 || LOGICAL(value)[0] == NA_LOGICAL) {
    throw TArgumentError(std::string(what) + " must be TRUE or FALSE");
  }
  return LOGICAL(value)[0] != 0;
}

SEXP Read(SEXP paths, SEXP tableName, SEXP settingsList, SEXP threadCount, SEXP stopAtFailure,
          SEXP acrossFiles, SEXP fileLabels, bool& interrupted) {
  if (!Rf_isString(paths)) throw TArgumentError("path must be a character vector");
  std::vector<std::string> files;
  for (R_xlen_t i = 0; i < Rf_xlength(paths); ++i) {
    if (STRING_ELT(paths, i) == NA_STRING) throw TArgumentError("path holds NA");
    files.emplace_back(R_ExpandFileName(NativePath(STRING_ELT(paths, i)).c_str()));
  }
  // Each file is named by its label (the place of its path's first mention), which the R
  // side maps back to the path as the caller gave it, whatever its encoding.
  std::vector<std::string> labels;
  if (!Rf_isString(fileLabels) || Rf_xlength(fileLabels) != Rf_xlength(paths)) {
    throw TArgumentError("labels must be one text a path");
  }
  for (R_xlen_t i = 0; i < Rf_xlength(fileLabels); ++i) {
    labels.emplace_back(CHAR(STRING_ELT(fileLabels, i)));
  }
  if (!Rf_isString(tableName) || Rf_xlength(tableName) != 1 ||
      STRING_ELT(tableName, 0) == NA_STRING) {
    throw TArgumentError("table must be one name");
  }
  const TRangeTable table = TTableCatalog::Named(CHAR(STRING_ELT(tableName, 0)));
  const TRangeSettings settings = MakeSettings(settingsList);
  const double threads = OneNumber(threadCount, "threads");
  if (threads < 1 || threads > 4096) {
    throw TArgumentError("threads must be a number from 1 to 4096");
  }
  const bool stop = OneLogical(stopAtFailure, "on_error");
  TTableReader::Result result =
      OneLogical(acrossFiles, "across")
          ? TTableReader::ReadAcrossFiles(files, table, settings, static_cast<size_t>(threads),
                                          stop, Interrupted, labels)
          : TTableReader::Read(files, table, settings, static_cast<size_t>(threads), stop,
                               Interrupted, labels);
  if (result.interrupted) {
    interrupted = true;
    return R_NilValue;
  }
  cpp11::writable::strings notes(static_cast<R_xlen_t>(result.notes.size()));
  for (size_t i = 0; i < result.notes.size(); ++i) {
    notes[static_cast<R_xlen_t>(i)] = TTextTools::ToUtf8(result.notes[i]);
  }
  const R_xlen_t count = static_cast<R_xlen_t>(result.failures.size());
  cpp11::writable::strings failed(count);
  cpp11::writable::strings messages(count);
  cpp11::writable::strings kinds(count);
  cpp11::writable::integers lines(count);
  for (R_xlen_t i = 0; i < count; ++i) {
    const TTableReader::Failure& failure = result.failures[static_cast<size_t>(i)];
    // Messages may quote a path's bytes: as UTF-8, R shows them whatever they are.
    failed[i] = TTextTools::ToUtf8(failure.file);
    messages[i] = TTextTools::ToUtf8(failure.message);
    kinds[i] = TError::KindName(failure.kind);
    lines[i] = failure.line > 0 && failure.line <= std::numeric_limits<int>::max()
                   ? static_cast<int>(failure.line)
                   : NA_INTEGER;
  }
  // The frame is held (protected) while the list that takes it is allocated.
  const cpp11::sexp frame = DataFrame(result.table);
  cpp11::writable::list out({frame, notes, failed, messages, kinds, lines});
  out.names() = {"table", "notes", "failed", "messages", "kinds", "lines"};
  // Unprotected from here: nothing allocates until the .Call returns it.
  return out;
}

}  // namespace

namespace {

// Runs `work(interrupted)`, which makes a .Call's result, with every failure caught: a
// TError comes back as list(error, kind, file, line), which the R side raises as a typed
// condition; other failures become R errors with the library's message; an R error
// inside resumes its jump, and an interrupt its stop, once every C++ object is gone.
template <typename Work>
SEXP Guarded(const Work& work) {
  SEXP result = R_NilValue;
  bool interrupted = false;
  SEXP unwind = R_NilValue;
  char message[8192] = "";
  char file[4096] = "";
  const char* kind = nullptr;
  long line = 0;
  try {
    result = work(interrupted);
  } catch (cpp11::unwind_exception& e) {
    unwind = e.token;
  } catch (const TError& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
    std::snprintf(file, sizeof file, "%s", e.GetFile().c_str());
    kind = TError::KindName(e.GetKind());
    line = e.GetLine();
  } catch (const std::bad_alloc&) {
    std::snprintf(message, sizeof message, "Out of memory");
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    std::snprintf(message, sizeof message, "Unknown failure");
  }
  // Every C++ object of the call is gone before R may jump.
  if (kind != nullptr) {
    const char* names[] = {"error", "kind", "file", "line", ""};
    SEXP error = PROTECT(Rf_mkNamed(VECSXP, names));
    SET_VECTOR_ELT(error, 0, Rf_mkString(message));
    SET_VECTOR_ELT(error, 1, Rf_mkString(kind));
    SET_VECTOR_ELT(error, 2, file[0] != '\0' ? Rf_mkString(file) : Rf_ScalarString(NA_STRING));
    SET_VECTOR_ELT(error, 3,
                   Rf_ScalarInteger(line > 0 && line <= std::numeric_limits<int>::max()
                                        ? static_cast<int>(line)
                                        : NA_INTEGER));
    UNPROTECT(1);
    return error;
  }
  if (message[0] != '\0') Rf_errorcall(R_NilValue, "%s", message);
  if (unwind != R_NilValue) R_ContinueUnwind(unwind);
  if (interrupted) Rf_onintr();
  return result;
}

}  // namespace

// .Call entry: the table named `table` of the files, or with `across` TRUE its summary
// across them; list(table, notes, failed, messages, kinds, lines), each failure's kind
// and line beside its message; or, for a failure of the call itself, list(error, kind,
// file, line), which the R side raises as a typed condition. Other failures become R
// errors with the library's message; an interrupt during the reading stops the reading
// and then reaches R as an interrupt.
extern "C" SEXP ternwick_read(SEXP paths, SEXP labels, SEXP table, SEXP settings, SEXP threads,
                              SEXP stopAtFailure, SEXP across) {
  return Guarded([&](bool& interrupted) {
    return Read(paths, table, settings, threads, stopAtFailure, across, labels, interrupted);
  });
}

namespace {

// One file path given as a character vector of one, as the system opens it. Throws
// TArgumentError naming `what` for anything else.
std::string OnePath(SEXP value, const char* what) {
  if (!Rf_isString(value) || Rf_xlength(value) != 1 || STRING_ELT(value, 0) == NA_STRING) {
    throw TArgumentError(std::string(what) + " must be one file path");
  }
  return std::string(R_ExpandFileName(NativePath(STRING_ELT(value, 0)).c_str()));
}

}  // namespace

// .Call entry: writes the model `path` with `edits` (a character vector) made to `out`
// (TModelEditor::Edit); the notes as a character vector, or for a failure list(error,
// kind, file, line). An interrupt reaches R as an interrupt, after a line that says
// whether `out` was written.
extern "C" SEXP ternwick_edit(SEXP path, SEXP out, SEXP edits, SEXP stripResults,
                              SEXP overwrite) {
  return Guarded([&](bool& interrupted) -> SEXP {
    if (!Rf_isString(edits)) throw TArgumentError("edits must be a character vector");
    std::vector<std::string> texts;
    for (R_xlen_t i = 0; i < Rf_xlength(edits); ++i) {
      if (STRING_ELT(edits, i) == NA_STRING) throw TArgumentError("edits holds NA");
      texts.emplace_back(cpp11::safe[Rf_translateCharUTF8](STRING_ELT(edits, i)));
    }
    TModelEditor::Options options;
    options.stripResults = OneLogical(stripResults, "strip_results");
    options.overwrite = OneLogical(overwrite, "overwrite");
    options.interrupted = Interrupted;
    std::vector<std::string> notes;
    options.note = [&notes](const std::string& note) { notes.push_back("Note: " + note); };
    const std::string written = OnePath(out, "out");
    try {
      TModelEditor::Edit(OnePath(path, "path"), written, texts, options);
    } catch (const TCancelledError& stopped) {
      REprintf("%s\n", stopped.what());
      interrupted = true;
      return R_NilValue;
    }
    if (Interrupted()) {
      REprintf("The interrupt came once %s was written whole\n", written.c_str());
      interrupted = true;
    }
    return cpp11::as_sexp(notes);
  });
}

namespace {

// A character vector of `values`, as UTF-8.
cpp11::writable::strings TextVector(const std::vector<std::string>& values) {
  cpp11::writable::strings column(static_cast<R_xlen_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    column[static_cast<R_xlen_t>(i)] =
        cpp11::r_string(cpp11::safe[Rf_mkCharCE](values[i].c_str(), CE_UTF8));
  }
  return column;
}

// A logical vector of `values`.
cpp11::writable::logicals LogicalVector(const std::vector<int>& values) {
  cpp11::writable::logicals column(static_cast<R_xlen_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    column[static_cast<R_xlen_t>(i)] = cpp11::r_bool(values[i] != 0);
  }
  return column;
}

// `frame`, a list of `rows`-long columns named `names`, made a data frame.
SEXP AsDataFrame(cpp11::writable::list& frame, const std::vector<std::string>& names,
                 size_t rows) {
  frame.names() = TextVector(names);
  cpp11::writable::integers rowNames({NA_INTEGER, -static_cast<int>(rows)});
  frame.attr(R_RowNamesSymbol) = rowNames;
  frame.attr(R_ClassSymbol) = "data.frame";
  return frame;
}

}  // namespace

// .Call entry: every table's columns as declared, as a data frame of table, column,
// type, unit, meaning and may_be_missing (mp_columns).
extern "C" SEXP ternwick_columns() {
  BEGIN_CPP11
  std::vector<std::string> tables, names, types, units, meanings;
  std::vector<int> missing;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    for (const TTableColumn& column : table.columns) {
      tables.push_back(table.name);
      names.push_back(column.name);
      types.push_back(TTableCatalog::TypeName(column));
      units.push_back(TTableCatalog::UnitName(column.unit));
      meanings.push_back(column.meaning);
      missing.push_back(column.mayBeMissing ? 1 : 0);
    }
  }
  cpp11::writable::list frame({TextVector(tables), TextVector(names), TextVector(types),
                               TextVector(units), TextVector(meanings),
                               LogicalVector(missing)});
  return AsDataFrame(frame, {"table", "column", "type", "unit", "meaning", "may_be_missing"},
                     names.size());
  END_CPP11
}

// Every table of the catalog and how the faces give it (mp_tables).
extern "C" SEXP ternwick_tables() {
  BEGIN_CPP11
  std::vector<std::string> names, functions, titles, arguments, options, meanings;
  std::vector<int> keys, summarised;
  for (const TTableDeclaration& table : TTableCatalog::All()) {
    names.push_back(table.name);
    functions.push_back(table.function);
    titles.push_back(table.title);
    std::string joined;
    for (const std::string& argument : table.arguments) {
      joined += (joined.empty() ? "" : " ") + argument;
    }
    arguments.push_back(joined);
    options.push_back(table.option);
    meanings.push_back(table.meaning);
    keys.push_back(static_cast<int>(table.keys));
    summarised.push_back(table.summarised ? 1 : 0);
  }
  cpp11::writable::integers keyColumns(static_cast<R_xlen_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) keyColumns[static_cast<R_xlen_t>(i)] = keys[i];
  cpp11::writable::list frame({TextVector(names), TextVector(functions), TextVector(titles),
                               TextVector(arguments), TextVector(options), keyColumns,
                               LogicalVector(summarised), TextVector(meanings)});
  return AsDataFrame(frame,
                     {"table", "function", "title", "arguments", "option", "keys", "summarised",
                      "meaning"},
                     names.size());
  END_CPP11
}

namespace {

// A design table from R: `names` and `columns`, a list of character vectors.
TDesign::Table TableFromR(SEXP names, SEXP columns) {
  TDesign::Table table;
  if (!Rf_isString(names) || TYPEOF(columns) != VECSXP ||
      Rf_xlength(names) != Rf_xlength(columns)) {
    throw TArgumentError("a design is a data frame of text and number columns");
  }
  const R_xlen_t width = Rf_xlength(names);
  R_xlen_t rows = 0;
  for (R_xlen_t c = 0; c < width; ++c) {
    table.header.emplace_back(cpp11::safe[Rf_translateCharUTF8](STRING_ELT(names, c)));
    SEXP column = VECTOR_ELT(columns, c);
    if (!Rf_isString(column)) throw TArgumentError("a design's columns are given as text");
    rows = c == 0 ? Rf_xlength(column) : rows;
    if (Rf_xlength(column) != rows) throw TArgumentError("a design's columns differ in length");
  }
  for (R_xlen_t r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (R_xlen_t c = 0; c < width; ++c) {
      SEXP cell = STRING_ELT(VECTOR_ELT(columns, c), r);
      row.emplace_back(cell == NA_STRING ? "" : cpp11::safe[Rf_translateCharUTF8](cell));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

// A design table for R: list(names, columns), each column a character vector.
SEXP TableToR(const TDesign::Table& table, const std::vector<std::string>& kept) {
  cpp11::writable::list columns(static_cast<R_xlen_t>(table.header.size()));
  for (size_t c = 0; c < table.header.size(); ++c) {
    std::vector<std::string> cells;
    for (const std::vector<std::string>& row : table.rows) cells.push_back(row[c]);
    columns[static_cast<R_xlen_t>(c)] = TextVector(cells);
  }
  cpp11::writable::list out({TextVector(table.header), columns, TextVector(kept)});
  out.names() = {"names", "columns", "kept"};
  return out;
}

}  // namespace

// .Call entry: the design between `low` and `high` (TDesign::Make), with `n` samples and
// `seed`, or the draws of `drawNames` and `drawColumns` when those are not NULL.
extern "C" SEXP ternwick_vary(SEXP low, SEXP high, SEXP n, SEXP seed, SEXP drawNames,
                              SEXP drawColumns) {
  return Guarded([&](bool&) -> SEXP {
    const double samples = OneNumber(n, "n");
    const double seedValue = OneNumber(seed, "seed");
    if (samples < 0 || samples > 2147483648.0 || samples != std::floor(samples)) {
      throw TArgumentError("n must be a whole number from 1 to 2147483648");
    }
    if (seedValue < 0 || seedValue > 9007199254740992.0 || seedValue != std::floor(seedValue)) {
      throw TArgumentError("seed must be a whole number from 0 to 2^53");
    }
    std::vector<std::string> kept;
    TDesign::Table draws;
    const bool given = drawNames != R_NilValue;
    if (given) draws = TableFromR(drawNames, drawColumns);
    const TDesign::Table table = TDesign::Make(
        std::string(R_ExpandFileName(NativePath(STRING_ELT(low, 0)).c_str())),
        std::string(R_ExpandFileName(NativePath(STRING_ELT(high, 0)).c_str())),
        static_cast<size_t>(samples), static_cast<uint64_t>(seedValue), given ? &draws : nullptr,
        kept);
    return TableToR(table, kept);
  });
}

// .Call entry: one model file a row of the design (TDesign::Write); the failed rows as
// list(row, file, message).
extern "C" SEXP ternwick_write_design(SEXP names, SEXP columns, SEXP model, SEXP folder,
                                      SEXP jobs, SEXP overwrite) {
  return Guarded([&](bool& interrupted) -> SEXP {
    const TDesign::Table design = TableFromR(names, columns);
    const double threads = OneNumber(jobs, "jobs");
    if (threads < 1 || threads > 4096 || threads != std::floor(threads)) {
      throw TArgumentError("jobs must be a whole number from 1 to 4096");
    }
    std::vector<int> rows;
    std::vector<std::string> files, messages;
    try {
      TDesign::Write(
          design, std::string(R_ExpandFileName(NativePath(STRING_ELT(model, 0)).c_str())),
          std::string(R_ExpandFileName(NativePath(STRING_ELT(folder, 0)).c_str())),
          static_cast<size_t>(threads), OneLogical(overwrite, "overwrite"),
          [&](size_t row, const std::string& file, const std::string& message) {
            rows.push_back(static_cast<int>(row));
            files.push_back(file);
            messages.push_back(message);
          },
          nullptr, "", Interrupted);
    } catch (const TCancelledError& stopped) {
      REprintf("%s\n", stopped.what());
      interrupted = true;
      return R_NilValue;
    }
    cpp11::writable::integers rowColumn(static_cast<R_xlen_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) rowColumn[static_cast<R_xlen_t>(i)] = rows[i];
    cpp11::writable::list out({rowColumn, TextVector(files), TextVector(messages)});
    out.names() = {"row", "file", "message"};
    return out;
  });
}

// .Call entry: writes the picture (`svg`) and the view (`html`) of the model `path`, each
// NULL or one path, with `title` (NULL: from the file's name) and the subtitle unless
// `noSubtitle` (TRangePictures::Write, as TernwickRange --svg/--html writes them); the
// notes as a character vector, or for a failure list(error, kind, file, line).
extern "C" SEXP ternwick_picture(SEXP path, SEXP settings, SEXP svg, SEXP html, SEXP title,
                                 SEXP noSubtitle, SEXP overwrite) {
  return Guarded([&](bool&) -> SEXP {
    TPictureRequest request;
    request.file = OnePath(path, "path");
    if (svg != R_NilValue) request.svgFile = OnePath(svg, "svg");
    if (html != R_NilValue) request.htmlFile = OnePath(html, "html");
    if (request.svgFile.empty() && request.htmlFile.empty()) {
      throw TArgumentError("give svg, html or both: the files to write");
    }
    if (title != R_NilValue) {
      if (!Rf_isString(title) || Rf_xlength(title) != 1 || STRING_ELT(title, 0) == NA_STRING) {
        throw TArgumentError("title must be NULL or one text");
      }
      request.title = cpp11::safe[Rf_translateCharUTF8](STRING_ELT(title, 0));
    }
    request.noSubtitle = OneLogical(noSubtitle, "subtitle");
    request.overwrite = OneLogical(overwrite, "overwrite");
    request.svgLabel = "svg";
    request.htmlLabel = "html";
    const TRangeSettings read = MakeSettings(settings);
    std::ostringstream notes;
    TRangePictures::Write(read, request, notes);
    return cpp11::as_sexp(TTextTools::ToUtf8(notes.str()));
  });
}

// .Call entry: writes the study of `paths` as one NetCDF file `out` (TNetcdfStudy::Write,
// as TernwickRange --netcdf writes it), the `file` coordinate holding the paths as given
// (in UTF-8); the notes as a character vector, or for a failure list(error, kind, file,
// line). An interrupt stops the reading, leaves no file and reaches R as an interrupt.
extern "C" SEXP ternwick_netcdf(SEXP paths, SEXP out, SEXP settings, SEXP jobs, SEXP source,
                                SEXP history, SEXP overwrite) {
  return Guarded([&](bool& interrupted) -> SEXP {
    if (!Rf_isString(paths) || Rf_xlength(paths) == 0) {
      throw TArgumentError("path must be a character vector of one or more paths");
    }
    TNetcdfRequest request;
    for (R_xlen_t i = 0; i < Rf_xlength(paths); ++i) {
      if (STRING_ELT(paths, i) == NA_STRING) throw TArgumentError("path holds NA");
      request.files.emplace_back(R_ExpandFileName(NativePath(STRING_ELT(paths, i)).c_str()));
      request.labels.emplace_back(cpp11::safe[Rf_translateCharUTF8](STRING_ELT(paths, i)));
    }
    request.out = OnePath(out, "out");
    request.outLabel = "out";
    request.overwrite = OneLogical(overwrite, "overwrite");
    const double threads = OneNumber(jobs, "threads");
    if (threads < 1 || threads > 4096 || threads != std::floor(threads)) {
      throw TArgumentError("threads must be a whole number from 1 to 4096");
    }
    request.jobs = static_cast<size_t>(threads);
    for (SEXP text : {source, history}) {
      if (!Rf_isString(text) || Rf_xlength(text) != 1 || STRING_ELT(text, 0) == NA_STRING) {
        throw TArgumentError("source and history must be one text each");
      }
    }
    request.source = cpp11::safe[Rf_translateCharUTF8](STRING_ELT(source, 0));
    request.history = cpp11::safe[Rf_translateCharUTF8](STRING_ELT(history, 0));
    const TRangeSettings read = MakeSettings(settings);
    std::ostringstream notes;
    if (!TNetcdfStudy::Write(read, request, notes, Interrupted)) {
      interrupted = true;
      return R_NilValue;
    }
    return cpp11::as_sexp(TTextTools::ToUtf8(notes.str()));
  });
}

// .Call entry: whether this build writes NetCDF studies.
extern "C" SEXP ternwick_has_netcdf() { return Rf_ScalarLogical(TNetcdfStudy::Available()); }

extern "C" void R_init_ternwick(DllInfo* dll) {
  static const R_CallMethodDef methods[] = {
      {"ternwick_read", reinterpret_cast<DL_FUNC>(&ternwick_read), 7},
      {"ternwick_columns", reinterpret_cast<DL_FUNC>(&ternwick_columns), 0},
      {"ternwick_tables", reinterpret_cast<DL_FUNC>(&ternwick_tables), 0},
      {"ternwick_edit", reinterpret_cast<DL_FUNC>(&ternwick_edit), 5},
      {"ternwick_picture", reinterpret_cast<DL_FUNC>(&ternwick_picture), 7},
      {"ternwick_vary", reinterpret_cast<DL_FUNC>(&ternwick_vary), 6},
      {"ternwick_write_design", reinterpret_cast<DL_FUNC>(&ternwick_write_design), 6},
      {"ternwick_netcdf", reinterpret_cast<DL_FUNC>(&ternwick_netcdf), 7},
      {"ternwick_has_netcdf", reinterpret_cast<DL_FUNC>(&ternwick_has_netcdf), 0},
      {nullptr, nullptr, 0}};
  R_registerRoutines(dll, nullptr, methods, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
  RegisterColumns(dll);
}
