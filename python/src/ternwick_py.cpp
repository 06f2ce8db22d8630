// The Python side of Ternwick: one function that reads a table from model files into
// numpy arrays, which the ternwick package turns into a pandas DataFrame. The files are
// read on Ternwick's worker threads with the GIL released; the arrays take over the
// reader's memory without a copy.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/TError.h"
#include "pictures/TRangePictures.h"
#include "studies/TNetcdfStudy.h"
#include "tables/TTableReader.h"
#include "writer/TDesign.h"
#include "writer/TModelEditor.h"

namespace py = pybind11;
using namespace ternwick;

namespace {

// A numpy array that owns `values`, a vector moved in: no copy.
template <typename Vector>
py::array_t<typename Vector::value_type> Owning(Vector&& values) {
  static_assert(!std::is_reference<Vector>::value, "the vector is moved in");
  auto held = std::make_unique<Vector>(std::move(values));
  py::capsule owner(held.get(), [](void* p) { delete static_cast<Vector*>(p); });
  Vector* const kept = held.release();  // the capsule owns it now
  return py::array_t<typename Vector::value_type>(static_cast<py::ssize_t>(kept->size()),
                                                  kept->data(), owner);
}

// A message that may quote a path as the system's bytes, decoded as os.fsdecode does, so
// that any path shows (undecodable bytes as surrogate escapes).
py::str FromSystem(const std::string& text) {
  PyObject* decoded =
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// The package's exception classes by kind, set once at import (set_errors): the C++
// failures are raised as these, by their type. Held for the life of the process.
py::object* gErrors[5] = {};

// Raises `failure` as the package's exception of its kind, with its file and line.
void RaiseTyped(const TError& failure) {
  const size_t kind = static_cast<size_t>(failure.GetKind());
  if (gErrors[kind] == nullptr) {
    PyErr_SetString(PyExc_ValueError, failure.what());
    return;
  }
  py::object error = (*gErrors[kind])(py::str(failure.what()));
  error.attr("file") = failure.GetFile().empty() ? py::object(py::none())
                                                 : py::object(FromSystem(failure.GetFile()));
  error.attr("line") =
      failure.GetLine() > 0 ? py::object(py::int_(failure.GetLine())) : py::object(py::none());
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

TRangeSettings MakeSettings(const py::dict& given) {
  TRangeSettings settings;
  settings.startYear = given["start_year"].cast<long>();
  settings.SetProportion(given["proportion"].cast<double>(), "proportion");
  settings.SetAxis(given["axis"].cast<std::string>(), "axis");
  settings.SetSmoothing(given["smooth"].cast<std::string>(), "smooth");
  if (!given["clean"].is_none()) settings.SetClean(given["clean"].cast<long>(), "clean");
  settings.SetOccupiedAbove(given["occupied_above"].cast<double>(), "occupied_above");
  if (!given["cell_size"].is_none()) {
    settings.SetCellSize(given["cell_size"].cast<double>(), "cell_size");
    settings.SetUnit(given["unit"].cast<std::string>(), "unit");
  }
  settings.yUp = given["y_up"].cast<bool>();
  if (given.contains("order")) settings.SetOrder(given["order"].cast<std::string>(), "order");
  if (given.contains("aoo_cell") && !given["aoo_cell"].is_none()) {
    settings.SetAooCell(given["aoo_cell"].cast<double>(), "aoo_cell");
  }
  if (given.contains("quantiles") && !given["quantiles"].is_none()) {
    settings.SetQuantiles(given["quantiles"].cast<std::vector<double>>(), "quantiles");
  }
  if (given.contains("along") && !given["along"].is_none()) {
    settings.SetAlong(given["along"].cast<double>(), "along");
  }
  if (given.contains("thresholds") && !given["thresholds"].is_none()) {
    settings.SetThresholds(given["thresholds"].cast<std::vector<double>>(), "thresholds");
  }
  // The threat's settings name the package's arguments in messages about a file.
  settings.generationLabel = "generation_time";
  settings.yearsPerStepLabel = "years_per_step";
  if (given.contains("generation_time") && !given["generation_time"].is_none()) {
    const py::object generation = given["generation_time"];
    if (py::isinstance<py::str>(generation)) {
      settings.SetGenerationTime(generation.cast<std::string>(), "generation_time");
    } else {
      settings.SetGenerationTime(generation.cast<double>(), "generation_time");
    }
  }
  if (given.contains("mature_share") && !given["mature_share"].is_none()) {
    settings.SetMatureShare(given["mature_share"].cast<double>(), "mature_share");
  }
  if (given.contains("years_per_step") && !given["years_per_step"].is_none()) {
    settings.SetYearsPerStep(given["years_per_step"].cast<double>(), "years_per_step");
  }
  return settings;
}

// A column made ready for Python without the GIL: numbers as float64 with NaN, whole
// numbers as int64 with a mask of the missing ones when there are any, texts as int32
// codes (-1 missing) into the distinct texts.
struct Ready {
  TTable::Column* column;
  std::vector<uint8_t> missing;  // kWhole: 1 where the value is missing; empty if none is
};

Ready Prepare(TTable::Column& column) {
  Ready ready{&column, {}};
  if (!TTable::HoldsWholes(column.kind)) return ready;
  const TTable::Cells<int64_t>& wholes = column.wholes;
  const auto first = std::find(wholes.begin(), wholes.end(), TTable::kMissingWhole);
  if (first == wholes.end()) return ready;
  ready.missing.resize(wholes.size());
  for (size_t i = static_cast<size_t>(first - wholes.begin()); i < wholes.size(); ++i) {
    if (wholes[i] != TTable::kMissingWhole) continue;
    ready.missing[i] = 1;
    column.wholes[i] = 0;
  }
  return ready;
}

// One column for Python: (name, kind, data). Kind "number": float64 with NaN; "whole":
// (int64 values, bool mask of the missing ones or None when none is); "text": (int32
// codes, -1 missing; the distinct texts).
py::tuple ForPython(Ready& ready) {
  TTable::Column& column = *ready.column;
  if (column.kind == TCell::kText) {
    return py::make_tuple(column.name, "text",
                          py::make_tuple(Owning(std::move(column.codes)), column.levels));
  }
  if (TTable::HoldsWholes(column.kind)) {
    // The mask's bytes are 0 or 1, which numpy reads as bool.
    py::object mask = py::none();
    if (!ready.missing.empty()) mask = Owning(std::move(ready.missing)).view("bool");
    return py::make_tuple(column.name, column.kind == TCell::kWhole ? "whole" : "logical",
                          py::make_tuple(Owning(std::move(column.wholes)), mask));
  }
  return py::make_tuple(column.name, "number", Owning(std::move(column.values)));
}

// Reads the table named `table` from `paths`, or with `across` its summary across the
// files: a dict of the columns (a list of tuples), the notes and the failures ((file,
// message) pairs). Raises ValueError for a faulty
// setting and the error a signal handler raised (KeyboardInterrupt for Ctrl-C), after
// stopping the reading, when a signal comes during it.
py::dict Read(const std::vector<std::string>& paths, const std::string& tableName,
              const py::dict& given, long threads, bool stopAtFailure,
              const std::vector<std::string>& labels, bool across) {
  const TRangeTable table = TTableCatalog::Named(tableName);
  if (threads < 1 || threads > 4096) throw TArgumentError("threads must be from 1 to 4096");
  const TRangeSettings settings = MakeSettings(given);
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  TTableReader::Result result;
  std::vector<Ready> ready;
  {
    py::gil_scoped_release release;
    // Asked on this thread about every 50 ms: Python runs its signal handlers here.
    auto poll = [&]() -> bool {
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() == 0) return false;
      PyErr_Fetch(&type, &value, &traceback);
      return true;
    };
    result =
        across ? TTableReader::ReadAcrossFiles(paths, table, settings, static_cast<size_t>(threads),
                                               stopAtFailure, poll, labels)
               : TTableReader::Read(paths, table, settings, static_cast<size_t>(threads),
                                    stopAtFailure, poll, labels);
    for (TTable::Column& column : result.table.columns) ready.push_back(Prepare(column));
  }
  if (result.interrupted) {
    if (type == nullptr)
      PyErr_SetNone(PyExc_KeyboardInterrupt);
    else
      PyErr_Restore(type, value, traceback);
    throw py::error_already_set();
  }
  py::list columns;
  for (Ready& column : ready) columns.append(ForPython(column));
  py::list failures;
  for (const TTableReader::Failure& failure : result.failures) {
    failures.append(py::make_tuple(failure.file, FromSystem(failure.message),
                                   TError::KindName(failure.kind), failure.line));
  }
  py::list notes;
  for (const std::string& note : result.notes) notes.append(FromSystem(note));
  py::dict out;
  out["columns"] = columns;
  out["rows"] = result.table.rows;
  out["notes"] = notes;
  out["failures"] = failures;
  return out;
}

// The exception that Python's signal handlers raise (KeyboardInterrupt for Ctrl-C) while
// a writer works without the GIL: Poll, asked by the writer, runs the handlers with the
// GIL taken and keeps what they raise; Raise raises it once the work is over, an
// interrupt with `message`, which says what was written.
class Signals {
 public:
  Signals() = default;
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;
  ~Signals() {
    if (type_ == nullptr) return;
    py::gil_scoped_acquire acquire;
    Py_XDECREF(type_);
    Py_XDECREF(value_);
    Py_XDECREF(traceback_);
  }

  bool Poll() {
    py::gil_scoped_acquire acquire;
    if (type_ != nullptr) return true;
    if (PyErr_CheckSignals() == 0) return false;
    PyErr_Fetch(&type_, &value_, &traceback_);
    return true;
  }

  // Needs the GIL.
  [[noreturn]] void Raise(const std::string& message) {
    if (type_ == nullptr || PyErr_GivenExceptionMatches(type_, PyExc_KeyboardInterrupt)) {
      Py_XDECREF(type_);
      Py_XDECREF(value_);
      Py_XDECREF(traceback_);
      type_ = value_ = traceback_ = nullptr;
      PyErr_SetString(PyExc_KeyboardInterrupt, message.c_str());
    } else {
      PyErr_Restore(type_, value_, traceback_);
      type_ = value_ = traceback_ = nullptr;
    }
    throw py::error_already_set();
  }

 private:
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

}  // namespace

namespace {

// The exception classes that the failures of the library become.
void BindErrors(py::module_& module) {
  module.def(
      "set_errors",
      [](py::object other, py::object file, py::object format, py::object argument,
         py::object cancelled) {
        py::object* given[5] = {new py::object(std::move(other)), new py::object(std::move(file)),
                                new py::object(std::move(format)),
                                new py::object(std::move(argument)),
                                new py::object(std::move(cancelled))};
        for (size_t k = 0; k < 5; ++k) gErrors[k] = given[k];
      },
      "The exception classes of Error, FileError, FormatError, ArgumentError and a stop.");
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const TError& failure) {
      RaiseTyped(failure);
    }
  });
}

// The editor of one model file.
void BindEditor(py::module_& module) {
  module.def(
      "edit",
      [](const std::string& path, const std::string& out, const std::vector<std::string>& edits,
         bool stripResults, bool overwrite) {
        TModelEditor::Options options;
        options.stripResults = stripResults;
        options.overwrite = overwrite;
        Signals signals;
        options.interrupted = [&signals] { return signals.Poll(); };
        std::vector<std::string> notes;
        options.note = [&notes](const std::string& note) { notes.push_back("Note: " + note); };
        bool stopped = false;
        {
          py::gil_scoped_release release;
          try {
            TModelEditor::Edit(path, out, edits, options);
          } catch (const TCancelledError&) {
            stopped = true;
          }
        }
        if (stopped) signals.Raise("mp_edit was interrupted: nothing was written to " + out);
        // An interrupt that came after the file was renamed into place.
        if (signals.Poll()) {
          signals.Raise("mp_edit was interrupted once " + out + " was written whole");
        }
        return notes;
      },
      py::arg("path"), py::arg("out"), py::arg("edits"), py::arg("strip_results"),
      py::arg("overwrite"),
      "Writes the model at path with the edits made to out (TModelEditor::Edit) and returns "
      "the notes; an interrupt raises KeyboardInterrupt saying whether out was written.");
}

// The designs: drawn from two models, and written as one model a row.
void BindDesigns(py::module_& module) {
  module.def(
      "vary",
      [](const std::string& low, const std::string& high, size_t samples, uint64_t seed,
         const std::vector<std::string>& drawsHeader,
         const std::vector<std::vector<std::string>>& drawsRows, bool withDraws) {
        TDesign::Table draws{drawsHeader, drawsRows};
        std::vector<std::string> kept;
        TDesign::Table table;
        {
          py::gil_scoped_release release;
          table = TDesign::Make(low, high, samples, seed, withDraws ? &draws : nullptr, kept);
        }
        return py::make_tuple(table.header, table.rows, kept);
      },
      py::arg("low"), py::arg("high"), py::arg("samples"), py::arg("seed"), py::arg("draws_header"),
      py::arg("draws_rows"), py::arg("with_draws"),
      "The design between low and high (TDesign::Make): (header, rows, kept).");
  module.def(
      "write_design",
      [](const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
         const std::string& model, const std::string& folder, size_t jobs, bool overwrite) {
        const TDesign::Table design{header, rows};
        std::vector<std::tuple<size_t, std::string, std::string>> failed;
        Signals signals;
        bool stopped = false;
        {
          py::gil_scoped_release release;
          try {
            TDesign::Write(
                design, model, folder, jobs, overwrite,
                [&](size_t row, const std::string& file, const std::string& message) {
                  failed.emplace_back(row, file, message);
                },
                nullptr, "", [&signals] { return signals.Poll(); });
          } catch (const TCancelledError& interrupted) {
            stopped = true;
          }
        }
        if (stopped) {
          signals.Raise(
              "mp_write_design was interrupted: the rows' files written before it "
              "are whole, the others were not written");
        }
        return failed;
      },
      py::arg("header"), py::arg("rows"), py::arg("model"), py::arg("folder"), py::arg("jobs"),
      py::arg("overwrite"),
      "Writes one model file a row of the design (TDesign::Write): the failed rows.");
}

// The writers of many files' pictures and NetCDF studies.
void BindStudies(py::module_& module) {
  module.def(
      "picture",
      [](const std::string& path, const py::dict& settings, const std::string& svg,
         const std::string& html, const std::string& title, bool noSubtitle, bool overwrite) {
        TPictureRequest request;
        request.overwrite = overwrite;
        request.file = path;
        request.svgFile = svg;
        request.htmlFile = html;
        request.title = title;
        request.noSubtitle = noSubtitle;
        request.svgLabel = "svg";
        request.htmlLabel = "html";
        const TRangeSettings read = MakeSettings(settings);
        std::ostringstream notes;
        {
          py::gil_scoped_release release;
          TRangePictures::Write(read, request, notes);
        }
        return notes.str();
      },
      py::arg("path"), py::arg("settings"), py::arg("svg"), py::arg("html"), py::arg("title"),
      py::arg("no_subtitle"), py::arg("overwrite"),
      "Writes the picture and the view of the model at path (TRangePictures::Write); "
      "returns the notes.");
  module.attr("has_netcdf") = TNetcdfStudy::Available();
  module.def(
      "netcdf",
      [](const std::vector<std::string>& paths, const std::vector<std::string>& labels,
         const std::string& out, const py::dict& settings, size_t jobs, const std::string& history,
         bool overwrite) {
        TNetcdfRequest request;
        request.overwrite = overwrite;
        request.files = paths;
        request.labels = labels;
        request.out = out;
        request.outLabel = "out";
        request.jobs = jobs;
        request.source = "Ternwick " TERNWICK_VERSION " (Python package)";
        request.history = history;
        const TRangeSettings read = MakeSettings(settings);
        std::ostringstream notes;
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
        bool done = false;
        {
          py::gil_scoped_release release;
          // Asked on this thread about every 50 ms: Python runs its signal handlers here.
          auto poll = [&]() -> bool {
            py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() == 0) return false;
            PyErr_Fetch(&type, &value, &traceback);
            return true;
          };
          done = TNetcdfStudy::Write(read, request, notes, poll);
        }
        if (!done) {
          if (type == nullptr)
            PyErr_SetNone(PyExc_KeyboardInterrupt);
          else
            PyErr_Restore(type, value, traceback);
          throw py::error_already_set();
        }
        return notes.str();
      },
      py::arg("paths"), py::arg("labels"), py::arg("out"), py::arg("settings"), py::arg("jobs"),
      py::arg("history"), py::arg("overwrite"),
      "Writes the study of paths as one NetCDF file (TNetcdfStudy::Write); returns the notes.");
}

// The tables: read from many files, and the catalog that declares them.
void BindTables(py::module_& module) {
  module.def("read", &Read, py::arg("paths"), py::arg("table"), py::arg("settings"),
             py::arg("threads"), py::arg("stop_at_failure"), py::arg("labels"),
             py::arg("across") = false);
  module.def(
      "columns",
      [](const std::string& table, const py::dict& given) {
        py::list columns;
        for (const TTableColumn& column :
             TRangeTables::ColumnsOf(TTableCatalog::Named(table), MakeSettings(given))) {
          columns.append(py::make_tuple(column.name, TTableCatalog::TypeName(column),
                                        TTableCatalog::UnitName(column.unit), column.meaning,
                                        column.mayBeMissing));
        }
        return columns;
      },
      py::arg("table"), py::arg("settings"),
      "The columns of a table as the settings make them: (name, type, unit, meaning, "
      "may_be_missing).");
  module.def(
      "catalog",
      []() {
        py::list tables;
        for (const TTableDeclaration& table : TTableCatalog::All()) {
          py::list columns;
          for (const TTableColumn& column : table.columns) {
            columns.append(py::make_tuple(column.name, TTableCatalog::TypeName(column),
                                          TTableCatalog::UnitName(column.unit), column.meaning,
                                          column.mayBeMissing));
          }
          py::dict declaration;
          declaration["name"] = table.name;
          declaration["meaning"] = table.meaning;
          declaration["record"] = table.record;
          declaration["columns"] = columns;
          declaration["option"] = table.option;
          declaration["function"] = table.function;
          declaration["title"] = table.title;
          declaration["arguments"] = table.arguments;
          declaration["keys"] = table.keys;
          declaration["summarised"] = table.summarised;
          tables.append(declaration);
        }
        return tables;
      },
      "Every table: its name, meaning, whether it is one record a file, its columns as "
      "(name, type, unit, meaning, may_be_missing), and how the faces give it: option, "
      "function, title, arguments, keys and whether it is summarised across files.");
}

}  // namespace

PYBIND11_MODULE(_ternwick, module) {
  module.doc() = "Ternwick's C++ reader; use the functions of the ternwick package.";
  module.attr("version") = TERNWICK_VERSION;
  BindErrors(module);
  BindEditor(module);
  BindDesigns(module);
  BindStudies(module);
  BindTables(module);
}
