"""Metapopulation model files and range metrics as pandas DataFrames.

Ternwick reads the plain-text model files of spatially explicit metapopulation models
(habitat patches with map coordinates, and the simulated population of every patch in
every year) and measures how a population's range moves over time. Every function takes
one path or a list of paths; with a list, the files are read at once on C++ threads
with the GIL released, and the result gains a leading ``file`` column. The numbers are
those of the command-line tools ``Ternwick`` and ``TernwickRange``, exactly.

Coordinates are map units as the model file gives them (scaled by ``cell_size`` in
:func:`range_metrics`). Populations are the means over the model's replications, as the
file stores them; ``sd``, ``min`` and ``max`` are their spread across replications.

Paths may be ``str``, ``bytes`` or :class:`os.PathLike`, any that :func:`open` takes.
Failures are typed, each with the library's message and ``file`` and ``line`` where
known: a file that cannot be opened or read (or is a pipe or device, which is never
waited on) raises :class:`FileError`, an :class:`OSError`; a malformed or damaged model
:class:`FormatError`, a :class:`ValueError`; a faulty argument :class:`ArgumentError`,
a :class:`ValueError` too; all three are :class:`Error`. With ``on_error="warn"`` the
files that fail are left out with a :class:`TernwickWarning` each. Notes (a model saved
before it was run, a smoothing window longer than the years) are :class:`TernwickNote`
warnings. Ctrl-C stops a long read with :class:`KeyboardInterrupt`.

Text columns of the row tables (``patch``, ``file``) are pandas categoricals: each name
is held once. A ``groupby`` on a categorical column gives a group for every category,
also for combinations that have no rows (as zero sums), unless it is told
``observed=True``::

    patches.groupby(["file", "year"], observed=True)["population"].sum()
"""

import os
import warnings

import numpy as np
import pandas as pd

from . import _ternwick

__all__ = ["to_netcdf", "read_mp", "mp_totals", "mp_about", "mp_patches", "range_metrics", "mp_risk",
           "mp_quasi_extinction", "mp_patch_summary", "mp_settings",
           "table", "across_files", "columns", "tables", "mp_edit", "mp_vary",
           "mp_write_design", "picture",
           "Error", "FileError", "FormatError", "ArgumentError", "TernwickNote",
           "TernwickWarning"]
__version__ = _ternwick.version


class Error(Exception):
    """A failure of Ternwick. ``file`` names the model file it is about and ``line`` the
    line where it was found, each None when not known."""

    file = None
    line = None


class FileError(Error, OSError):
    """A model file cannot be opened or read, or is a pipe or device (never waited on)."""


class FormatError(Error, ValueError):
    """A model file is malformed or damaged."""


class ArgumentError(Error, ValueError):
    """A value given to a function is outside what it takes."""


_ternwick.set_errors(Error, FileError, FormatError, ArgumentError, KeyboardInterrupt)
_ERRORS = {"file": FileError, "format": FormatError, "argument": ArgumentError,
           "cancelled": KeyboardInterrupt}


def _failure(message, kind, line, path):
    """The exception of a failed file, by its kind."""
    error = _ERRORS.get(kind, Error)(message)
    if isinstance(error, Error):
        error.file, error.line = path, line or None
    return error


class TernwickNote(UserWarning):
    """A note about a file that was read: nothing failed, but the table may surprise."""


class TernwickWarning(UserWarning):
    """A file that failed and was left out (``on_error="warn"``). ``file`` names it,
    ``kind`` says what failed (``"file"``, ``"format"``, ``"argument"`` or ``""``) and
    ``line`` where (None when not known); the table's ``attrs["failures"]`` holds the
    same, one row a file left out."""


# Every table's declaration, from the library: its name, meaning, whether it is one
# record a file, and its columns as (name, type, unit, meaning, may_be_missing).
_CATALOG = {table["name"]: table for table in _ternwick.catalog()}


def _declared(table):
    """The columns of `table` by name: (type, unit, meaning, may_be_missing)."""
    return {column[0]: column[1:] for column in _CATALOG[table]["columns"]}


def columns(table=None):
    """The columns of every table, or of the one named, as the library declares them.

    Returns a DataFrame with one row per column: ``table`` (``"long"`` for
    :func:`read_mp`, ``"totals"``, ``"about"``, ``"patch-list"`` for :func:`mp_patches`,
    ``"metrics"`` for :func:`range_metrics`, ``"risk"``, ``"quasi-extinction"``,
    ``"patch-summary"``, ``"replications"``, and the command line's own tables),
    ``column``, ``type`` (whole, number, text or date-time), ``unit`` (lengths are map
    units, or the ``unit`` of ``cell_size``) and ``meaning``.
    """
    if table is not None and table not in _CATALOG:
        raise ArgumentError(f"No table is called {table!r}; the tables are "
                            + ", ".join(_CATALOG))
    rows = [(name, *column[:4]) for name, declared in _CATALOG.items()
            if table in (None, name) for column in declared["columns"]]
    return pd.DataFrame(rows, columns=["table", "column", "type", "unit", "meaning"])


def mp_edit(path, out, edits=(), strip_results=False, overwrite=False):
    """Write an edited model file.

    Writes the model ``path`` (a file in the program's layout) to ``out`` with the values
    that ``edits`` name changed, and every other byte as it was: line ends, the byte after
    ``map=``, trailing spaces, comments, the title and every other line. The engine is
    ``TernwickEdit``'s, and writes the same bytes.

    Each edit is ``TARGET=VALUE``, or ``TARGET*=FACTOR`` to multiply the value now
    written: ``replications``, ``duration``, ``quasi_extinction_threshold``,
    ``explosion_threshold``, ``crossing_step``; ``FIELD[PATCHES]`` for a field of the
    patch list (``rmax[*]``, ``carrying_capacity[3-10]``, ``k_change["Frog A"]``; a field
    that names a series file may be set to a number, which replaces the name);
    ``stage_matrix[M](ROW,COL)`` and ``sd_matrix[M](ROW,COL)`` (row i, column j: stage
    j's contribution to stage i); ``dispersal_a``, ``dispersal_b``, ``dispersal_c``,
    ``dispersal_dmax``, ``dispersal_matrix(ROW,COL)``, ``correlation_a``, ``correlation_b``,
    ``correlation_c`` and ``correlation_matrix(ROW,COL)`` (the dispersal and correlation
    blocks). An edited number is the shortest plain decimal that
    reads back exactly. With any edit, or ``strip_results=True``, the results are left
    out. The file is written through a temporary file beside ``out``, read back and
    checked before it is renamed into place, so a failure leaves no file.

    Parameters
    ----------
    path : str or os.PathLike
        The model file.
    out : str or os.PathLike
        The file to write; never ``path`` itself.
    edits : str or sequence of str
        The edits, one a string.
    strip_results : bool
        True leaves the results out even without an edit.
    overwrite : bool
        True lets ``out`` replace an existing file that holds a model; False (default)
        refuses to.

    Returns
    -------
    str
        ``out``.

    An interrupt (Ctrl-C) raises KeyboardInterrupt, whose message says whether ``out``
    was written whole or not at all.
    """
    if isinstance(edits, str):
        edits = [edits]
    if not all(isinstance(e, str) for e in edits):
        raise ArgumentError("edits must be a string or a sequence of strings")
    if not isinstance(strip_results, bool):
        raise ArgumentError("strip_results must be True or False")
    if not isinstance(overwrite, bool):
        raise ArgumentError("overwrite must be True or False")
    path, out = os.fspath(path), os.fspath(out)
    for note in _ternwick.edit(path, out, list(edits), strip_results, overwrite):
        warnings.warn(note, TernwickNote, stacklevel=2)
    return out


def picture(path, start_year=1, svg=None, html=None, title=None, subtitle=True, overwrite=False,
            **settings):
    """Draw the range of a model file as a picture (SVG) and an interactive view (HTML).

    Writes what ``TernwickRange --svg/--html`` writes, byte for byte: the map of the
    patches with the centroids' and edges' paths, the total population with the red-list
    band, the area of the minimum convex polygon and, for a run with results, the risk of
    decline. Each file is written whole through a temporary file beside it; a picture
    never replaces the model file, the other picture, or anything but a regular file.

    Parameters
    ----------
    path : str or os.PathLike
        One model file.
    start_year : int
        The year of the first population.
    svg, html : str or os.PathLike, optional
        The files to write; give one or both.
    title : str, optional
        The title; None (default): "Range dynamics of" and the file's name.
    subtitle : bool
        False leaves out the line of settings under the title.
    overwrite : bool
        True lets a picture replace an existing file that holds a model (never ``path``
        itself); False (default) refuses to.
    **settings
        The settings of :func:`range_metrics` (``proportion``, ``axis``, ``smooth``,
        ``clean``, ``occupied_above``, ``cell_size``, ``unit``, ``y_up``) and of
        :func:`mp_threat` (``generation_time``, ``mature_share``, ``years_per_step``).

    Returns
    -------
    list
        The paths written, as given.
    """
    if svg is None and html is None:
        raise ArgumentError("give svg, html or both: the files to write")
    if title is not None and not isinstance(title, str):
        raise ArgumentError(f"title must be None or a string, not {_shown(title)}")
    if not isinstance(subtitle, (bool, np.bool_)):
        raise ArgumentError(f"subtitle must be True or False, not {_shown(subtitle)}")
    if not isinstance(overwrite, bool):
        raise ArgumentError(f"overwrite must be True or False, not {_shown(overwrite)}")
    allowed = {"proportion", "axis", "smooth", "clean", "occupied_above", "cell_size", "unit",
               "y_up", "generation_time", "mature_share", "years_per_step"}
    unknown = sorted(set(settings) - allowed)
    if unknown:
        raise ArgumentError("picture takes no argument " + ", ".join(unknown))
    # Paths go to the library as the bytes the system opens, whatever their encoding.
    files = [b"" if f is None else _path(f) for f in (svg, html)]
    notes = _ternwick.picture(_path(path), _settings(start_year=start_year, **settings),
                              files[0], files[1], title or "", bool(not subtitle), overwrite)
    for note in notes.splitlines():
        warnings.warn(note, TernwickNote, stacklevel=2)
    return [f for f in (svg, html) if f is not None]


def to_netcdf(path, out, start_year=1, thresholds=None, threads=None, overwrite=False,
              **settings):
    """Write model files as one NetCDF study: arrays over file, year and patch.

    Writes what ``TernwickRange --netcdf`` writes: the populations of the patch blocks
    (``population``, ``population_sd``, ``population_min``, ``population_max``: file, year,
    patch), the coordinates ``x`` and ``y`` (file, patch), every number column of
    :func:`range_metrics` (file, year), the columns of :func:`mp_about` (file) and, with
    ``thresholds``, the risk curves of :func:`mp_risk` (file, threshold). The file follows
    CF-1.8 (``units``, ``long_name``, ``_FillValue`` for missing values), is chunked by file
    and compressed, and opens with ``xarray.open_dataset``. Every file must have the first
    file's patches, by name in order, and the same years; a file without results has
    missing values. The study is written to a temporary file beside ``out`` and renamed
    at the end: any failure leaves no ``out``.

    Parameters
    ----------
    path : str, os.PathLike or list of them
        The model files, in the order of the ``file`` dimension.
    out : str or os.PathLike
        The NetCDF file to write; never one of ``path`` or anything but a regular file,
        and a file that holds a model only with ``overwrite=True``.
    start_year : int
        The year of the first population of every file.
    thresholds : list of float, optional
        The thresholds of the risk curves; None (default): no risk variables.
    threads : int, optional
        Files read at once; None: the number of cores.
    overwrite : bool
        True lets ``out`` replace an existing file that holds a model.
    **settings
        The settings of :func:`range_metrics`, ``order`` ("index" or "name": the order of
        the ``patch`` dimension) and those of :func:`mp_threat` (``generation_time``,
        ``mature_share``, ``years_per_step``), which shape the about columns.

    Returns
    -------
    str or os.PathLike
        ``out``, as given.
    """
    allowed = {"proportion", "axis", "smooth", "clean", "occupied_above", "cell_size", "unit",
               "y_up", "aoo_cell", "quantiles", "along", "order", "generation_time",
               "mature_share", "years_per_step"}
    unknown = sorted(set(settings) - allowed)
    if unknown:
        raise ArgumentError("to_netcdf takes no argument " + ", ".join(unknown))
    if not isinstance(overwrite, bool):
        raise ArgumentError("overwrite must be True or False")
    if not _ternwick.has_netcdf:
        raise ArgumentError("this build of the ternwick package has no NetCDF support: "
                            "build it where the NetCDF library is installed (Debian: "
                            "libnetcdf-dev)")
    paths, shown, _ = _paths(path)
    if threads is None:
        threads = os.cpu_count() or 1
    threads = _whole("threads", threads, 1, 4096, "a whole number from 1 to 4096")
    notes = _ternwick.netcdf(paths, paths, _path(out),
                             _settings(start_year=start_year, thresholds=thresholds, **settings),
                             threads, "ternwick.to_netcdf(%d files, %r)" % (len(shown),
                                                                          os.fsdecode(_path(out))),
                             overwrite)
    for note in notes.splitlines():
        warnings.warn(note, TernwickNote, stacklevel=2)
    return out


def _design_rows(design, what):
    """A design DataFrame as its header and rows of text; numbers as their shortest
    round-trip text, so that each reads back as the same double."""
    if not isinstance(design, pd.DataFrame):
        raise ArgumentError(f"{what} must be a DataFrame")
    header = [str(c) for c in design.columns]
    rows = []
    for record in design.itertuples(index=False):
        rows.append(["" if (isinstance(v, float) and v != v) else
                     repr(float(v)) if isinstance(v, float) else str(v) for v in record])
    return header, rows


def mp_vary(low, high, n=None, seed=1, draws=None):
    """A Latin hypercube design between a low and a high model.

    Every number that differs between ``low`` and ``high`` (the numeric fields of the
    patch list, replications, duration, the thresholds and crossing step, the stage and
    sd matrices' elements) varies from its low to its high value, ``low + u * (high -
    low)``, whole-number fields rounded half to even. Values share a draw by group: a
    patch-list field for all patches (``u_rmax``), a stage matrix's first row
    (``u_stage_matrix1_fecundity``) and its other rows (``u_stage_matrix1_survival``), an
    sd matrix (``u_sd_matrix1``), each setting. The draws are a Latin hypercube: for each
    group, the ``n`` draws fall one in each of ``[k/n, (k+1)/n)``, in random order, the
    same for the same ``seed`` in Python, R and ``TernwickEdit --vary``. Differences that
    cannot vary are kept as in ``low``, each with a :class:`TernwickNote`.

    Parameters
    ----------
    low, high : str or os.PathLike
        Two model files in the program's layout, of the same shape.
    n : int
        The number of samples (rows).
    seed : int
        The seed of the draws.
    draws : pandas.DataFrame, optional
        An earlier design, whose ``u_`` columns are used instead of new draws.

    Returns
    -------
    pandas.DataFrame
        ``file`` (the row's file name), the draws ``u_<group>`` and one column a varied
        value, named by its edit target (``rmax[3]``, ``stage_matrix[1](2,1)``).
    """
    if n is None and draws is None:
        raise ArgumentError("give n, or draws")
    samples = 0 if n is None else _whole("n", n, 1, 2 ** 31, "a whole number from 1 to 2^31")
    seed = _whole("seed", seed, 0, 2 ** 64 - 1, "a whole number from 0 to 2^64 - 1")
    header, rows = _design_rows(draws, "draws") if draws is not None else ([], [])
    header, rows, kept = _ternwick.vary(os.fspath(low), os.fspath(high), samples, seed,
                                        header, rows, draws is not None)
    for line in kept:
        warnings.warn(line, TernwickNote, stacklevel=2)
    frame = pd.DataFrame(rows, columns=header)
    for column in header[1:]:
        frame[column] = frame[column].map(float)
    return frame


def mp_write_design(design, model, out_dir, jobs=None, overwrite=False):
    """Write one model file per row of a design.

    Writes into ``out_dir`` (made if missing) one file a row of ``design``, named by its
    ``file`` column: ``model`` with the row's values set (through the engine of
    :func:`mp_edit`) and its results left out. The rows' names are checked before any
    file is written: a design whose rows name one file (compared case-insensitively too),
    a symbolic link or ``model`` is refused whole. A row that fails then is named in a
    :class:`TernwickWarning` and writes nothing; the others are written. An interrupt
    lets the files being written finish, writes no other and raises KeyboardInterrupt.

    Returns
    -------
    pandas.DataFrame
        The rows that failed: ``row``, ``file``, ``message``.
    """
    if jobs is None:
        jobs = os.cpu_count() or 1
    jobs = _whole("jobs", jobs, 1, 4096, "a whole number from 1 to 4096")
    if not isinstance(overwrite, bool):
        raise ArgumentError("overwrite must be True or False")
    header, rows = _design_rows(design, "design")
    failed = _ternwick.write_design(header, rows, os.fspath(model), os.fspath(out_dir), jobs,
                                    overwrite)
    for row, file, message in failed:
        warnings.warn(f"row {row} ({file}): {message}", TernwickWarning, stacklevel=2)
    return pd.DataFrame(failed, columns=["row", "file", "message"])


def tables():
    """Every table, and the function that gives it.

    The tables that the library declares, one row a table, as ``TernwickRange --tables``
    lists them: this package's functions are made from the same list. Returns a
    DataFrame with one row per table: ``table`` (its name, for :func:`table` and
    :func:`columns`), ``function`` (this package's function for it; ``""`` for the
    command line's own tables), ``title``, ``arguments`` (the settings the function
    takes beside the path, threads and ``on_error``, separated by spaces), ``option``
    (the command line's option for it; ``""`` for the metrics), ``keys`` (how many
    leading columns name a row), ``summarised`` (whether :func:`across_files`
    summarises it) and ``meaning`` (what a row is).
    """
    rows = [(name, e["function"], e["title"], " ".join(e["arguments"]), e["option"], e["keys"],
             e["summarised"], e["meaning"]) for name, e in _CATALOG.items()]
    return pd.DataFrame(rows, columns=["table", "function", "title", "arguments", "option",
                                       "keys", "summarised", "meaning"])


def _document(function, table):
    """Appends the columns of `table`, as declared, to the docstring of `function`."""
    lines = ["", "", "    Columns", "    -------"]
    for name, kind, unit, meaning, _ in _CATALOG[table]["columns"]:
        lines.append(f"    {name} : {kind}" + (f", {unit}" if unit else ""))
        lines.append(f"        {meaning}")
    function.__doc__ = function.__doc__.rstrip() + "\n".join(lines) + "\n"
    return function


_LONG_MIN, _LONG_MAX = -2 ** 63, 2 ** 63 - 1


def _shown(value):
    """`value` as a message shows it: its repr, cut after 40 characters."""
    text = repr(value)
    return text if len(text) <= 40 else text[:37] + "..."


def _whole(name, value, low, high, allowed):
    """`value` as an int from `low` to `high`, or ArgumentError naming `name` and `allowed`."""
    if (isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer))
            or not low <= value <= high):
        raise ArgumentError(f"{name} must be {allowed}, not {_shown(value)}")
    return int(value)


def _number(name, value, allowed):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.number)):
        raise ArgumentError(f"{name} must be {allowed}, not {_shown(value)}")
    try:
        return float(value)
    except OverflowError:
        raise ArgumentError(f"{name} must be {allowed}, not {_shown(value)}") from None


def _settings(start_year=1, proportion=0.1, axis="Y", smooth="none", clean=None,
              occupied_above=0.0, cell_size=None, unit="km", y_up=False, order="index",
              thresholds=None, aoo_cell=None, quantiles=(0.05, 0.5, 0.95), along=None,
              generation_time=None, mature_share=1, years_per_step=None):
    start_year = _whole("start_year", start_year, _LONG_MIN, _LONG_MAX,
                        f"a whole number from {_LONG_MIN} to {_LONG_MAX}")
    if clean is not None:
        clean = _whole("clean", clean, 0, _LONG_MAX,
                       f"None or a whole number from 0 to {_LONG_MAX}")
    if not isinstance(y_up, (bool, np.bool_)):
        raise ArgumentError(f"y_up must be True or False, not {y_up!r}")
    for name, value in (("axis", axis), ("smooth", smooth), ("unit", unit), ("order", order)):
        if not isinstance(value, str):
            raise ArgumentError(f"{name} must be a text, not {value!r}")
    proportion = _number("proportion", proportion, "a number above 0 and at most 1")
    occupied_above = _number("occupied_above", occupied_above, "a finite number")
    if cell_size is not None:
        cell_size = _number("cell_size", cell_size, "None or a number above 0")
    return {"start_year": int(start_year), "proportion": float(proportion), "axis": axis,
            "smooth": smooth, "clean": None if clean is None else int(clean),
            "occupied_above": float(occupied_above),
            "cell_size": None if cell_size is None else float(cell_size), "unit": unit,
            "y_up": bool(y_up), "order": order, "thresholds": _thresholds(thresholds),
            "aoo_cell": None if aoo_cell is None else _number(
                "aoo_cell", aoo_cell, "None or a number above 0"),
            "quantiles": _numbers("quantiles", quantiles, "numbers above 0 and below 1"),
            "along": None if along is None else _number("along", along, "None or degrees"),
            "generation_time": (generation_time if generation_time is None
                                or isinstance(generation_time, str) else _number(
                "generation_time", generation_time, "'auto' or a number of years, 0 or more")),
            "mature_share": _number("mature_share", mature_share,
                                    "a number above 0 and at most 1"),
            "years_per_step": None if years_per_step is None else _number(
                "years_per_step", years_per_step, "None or a number of years above 0")}


def _numbers(name, values, allowed):
    """`values` (a number or a sequence of them) as a list of floats."""
    if isinstance(values, (int, float, np.number)) and not isinstance(values, bool):
        values = [values]
    if isinstance(values, (str, bytes)):  # a text is not its characters
        raise ArgumentError(f"{name} must be {allowed}, not {_shown(values)}")
    try:
        listed = list(values)
    except TypeError:
        raise ArgumentError(f"{name} must be {allowed}, not {_shown(values)}") from None
    return [_number(name, v, allowed) for v in listed]


def _thresholds(thresholds):
    """None, or the thresholds as a list of floats: one number or a sequence of them."""
    if thresholds is None:
        return None
    if isinstance(thresholds, (int, float, np.number)) and not isinstance(thresholds, bool):
        thresholds = [thresholds]
    allowed = "None or finite numbers"
    if isinstance(thresholds, (str, bytes)):  # a text is not its characters
        raise ArgumentError(f"thresholds must be {allowed}, not {_shown(thresholds)}")
    try:
        values = list(thresholds)
    except TypeError:
        raise ArgumentError(f"thresholds must be {allowed}, not {_shown(thresholds)}") from None
    values = [_number("thresholds", v, allowed) for v in values]
    if not values or not all(np.isfinite(values)):
        raise ArgumentError(f"thresholds must be {allowed}, not {_shown(thresholds)}")
    return values


def _path(path):
    """One path as the bytes the system opens, as open() takes it: str, bytes or
    os.PathLike; a NUL in it is an ArgumentError (a ValueError, as in open())."""
    encoded = os.fsencode(os.path.expanduser(path))
    if b"\0" in encoded:
        raise ArgumentError("embedded null byte")
    return encoded


def _paths(path):
    """The paths as bytes to open, as texts to show, and whether a list was given."""
    if isinstance(path, (str, bytes, os.PathLike)):
        listed, path = False, [path]
    else:
        listed = True
        try:
            path = list(path)
        except TypeError:
            raise ArgumentError("path must be a path or a list of paths") from None
        if not path:
            raise ArgumentError("path must be a path or a list of paths, not an empty list")
    try:
        encoded = [_path(p) for p in path]
    except TypeError:
        raise ArgumentError("path must be a path or a list of paths") from None
    return encoded, [os.fsdecode(p) for p in encoded], listed


# The levels of a "category" column (columns()), lowest first: the red-list categories.
_CATEGORY_LEVELS = ["none", "VU", "EN", "CR"]


def _column(kind, data, nullable):
    if kind == "text":
        codes, levels = data
        dtype = pd.CategoricalDtype(pd.Index(levels, dtype=object))
        return pd.Categorical.from_codes(codes, dtype=dtype)
    if kind == "logical":
        values, missing = data
        missing = np.zeros(len(values), dtype=bool) if missing is None else missing
        return pd.arrays.BooleanArray(values.astype(bool), missing)
    if kind == "whole":
        values, missing = data
        if missing is None:
            if not nullable:
                return values
            missing = np.zeros(len(values), dtype=bool)
        return pd.arrays.IntegerArray(values, missing)
    return data


def _empty(table, with_file=False, **settings):
    """A table's columns, with their types as the settings make them, and no rows."""
    record = _CATALOG[table]["record"]
    columns = {"file": pd.Series([], dtype="category")} if with_file and not record else {}
    for name, kind, _, _, nullable in _ternwick.columns(table, _settings(**settings)):
        dtype = (pd.CategoricalDtype(_CATEGORY_LEVELS, ordered=True) if kind == "category"
                 else "category" if kind in ("text", "date-time") else "boolean"
                 if kind == "logical" else "Int64" if nullable
                 else "int64" if kind == "whole" else "float64")
        columns[name] = pd.Series([], dtype=dtype)
    frame = pd.DataFrame(columns)
    return _record(frame, table) if record else frame


def _read(path, table, settings, threads, on_error, across=False):
    if on_error not in ("raise", "warn"):
        raise ArgumentError(f"on_error must be 'raise' or 'warn', not {on_error!r}")
    paths, shown, listed = _paths(path)
    if threads is None:
        threads = os.cpu_count() or 1
    threads = _whole("threads", threads, 1, 4096, "a whole number from 1 to 4096")
    # The library names each file by a label, the place of its path's first mention,
    # which is mapped back to the path as given: any path shows, whatever its bytes.
    first = {}
    labels = [str(first.setdefault(p, i)) for i, p in enumerate(paths)]
    result = _ternwick.read(paths, table, settings, threads,
                            on_error == "raise", labels, across)
    for note in result["notes"]:
        warnings.warn(note.rstrip("\n"), TernwickNote, stacklevel=3)
    failures = []
    for label, message, kind, line in result["failures"]:
        if on_error == "raise":
            raise _failure(message, kind, line, shown[int(label)])
        failures.append((shown[int(label)], kind, line or None, message))
        warning = TernwickWarning(message)
        warning.file, warning.kind, warning.line = failures[-1][:3]
        warnings.warn(warning, stacklevel=3)
    declared = _declared("across-files" if across else table)
    columns = {name: _column(kind, data, name in declared and declared[name][3])
               for name, kind, data in result["columns"]}
    for name, (kind, _, _, _) in declared.items():
        if kind == "category" and name in columns:
            columns[name] = columns[name].set_categories(_CATEGORY_LEVELS, ordered=True)
    if "file" in columns:
        columns["file"] = columns["file"].rename_categories(
            [shown[int(label)] for label in columns["file"].categories])
    frame = pd.DataFrame(columns, copy=False)
    record = _CATALOG[table]["record"] and not across
    if listed and len(paths) == 1 and not record and not across:
        frame.insert(0, "file", pd.Categorical([shown[0]] * len(frame)))
    if record:
        frame = _record(frame, table)
    if on_error == "warn":
        frame.attrs["failures"] = pd.DataFrame(
            failures, columns=["file", "kind", "line", "message"]).astype({"line": "Int64"})
    return frame


def _record(frame, table):
    """A record table's texts as plain strings (None where missing; an empty title, which
    a file in the program's layout may have, as ""), and its dates and times as datetime64
    (NaT where the file's text does not read as one)."""
    frame = frame.copy()
    for name, (kind, _, _, _) in _declared(table).items():
        if kind == "text" and name != "file":  # file is categorical in every table
            text = frame[name].astype(object)
            frame[name] = text.where(text.notna(), None)
        elif kind == "date-time":
            frame[name] = pd.to_datetime(frame[name].astype(object), format="%Y-%m-%dT%H:%M:%S")
    return frame


def read_mp(path, start_year=1, order="index", threads=None, on_error="raise", inputs=False):
    """Read model files as a long table: one row per patch and year.

    Parameters
    ----------
    path : str, os.PathLike or list of them
        The model files. With a list, the result gains a leading ``file`` column.
    start_year : int
        The year of the first population of every file.
    order : {"index", "name"}
        The order of the patches: ``"index"``, as the file's patch list gives them, or
        ``"name"``, by name byte by byte (as ``TernwickRange --patches`` writes them).
    threads : int, optional
        How many files are read at once (default: the number of cores).
    on_error : {"raise", "warn"}
        ``"raise"``: the first file that fails raises. ``"warn"``: files that fail are
        left out with a :class:`TernwickWarning` each, and the table's
        ``attrs["failures"]`` is a DataFrame of ``file``, ``kind``, ``line`` and
        ``message``, one row a file left out.
    inputs : bool
        True adds each patch's ``carrying_capacity`` and ``initial_abundance`` (from its
        line in the patch list, :func:`mp_patches`) to every row.

    Returns
    -------
    pandas.DataFrame
        ``patch`` (the patch's name, a categorical), ``index`` (its number in the file's
        patch list, nullable Int64), ``x`` and ``y`` (map units), ``year`` (int64),
        ``population`` (the mean over the replications) and ``sd``, ``min`` and ``max``
        (the spread across replications; NaN when the file does not hold them). Rows run
        patch by patch, in ``order``, and year by year. With a list of paths, a leading
        ``file`` column (a categorical) names each row's file; group by it with
        ``observed=True``, or pandas adds a group of zeros for every year that one file
        has and another has not.
    """
    if not isinstance(inputs, (bool, np.bool_)):
        raise ArgumentError(f"inputs must be True or False, not {inputs!r}")
    return _read(path, "long-inputs" if inputs else "long",
                 _settings(start_year=start_year, order=order), threads, on_error)


def mp_totals(path, start_year=1, threads=None, on_error="raise"):
    """The model's own totals and occupancy, one row per time step.

    Returns a DataFrame with ``year``, then ``mean``, ``sd``, ``min`` and ``max`` of the
    total population across replications (the file's "Pop. ALL" section), and
    ``occupied_mean``, ``occupied_sd``, ``occupied_min`` and ``occupied_max`` of the
    number of occupied patches; NaN where the file holds no value. The parameters are
    those of :func:`read_mp`.
    """
    return _read(path, "totals", _settings(start_year=start_year), threads, on_error)


def mp_about(path, start_year=1, generation_time=None, mature_share=1, years_per_step=None,
             threads=None, on_error="raise"):
    """One record about each model run.

    Returns a DataFrame with one row per file: ``file``, ``version`` (of the program that
    wrote it), ``title``, ``simulated_at`` (the date and time of the run as the file
    writes it, month/day/year), ``simulated_at_time`` (the same as datetime64, without a
    zone: the local time of the run; NaT when the text does not read as a date and
    time), ``replications``, ``time_steps``, ``patches``, ``ema`` (expected minimum
    abundance: the mean over replications of each run's smallest total population),
    ``sdma`` (its standard deviation), ``mean_max`` and ``mean_terminal``. Texts are plain
    strings; an empty title is "", other texts the file does not hold are None, numbers
    NaN or <NA>. ``first_vu_year``, ``first_en_year`` and ``first_cr_year`` are the
    first years of :func:`mp_threat`'s categories, with its ``generation_time``,
    ``mature_share`` and ``years_per_step``. The other parameters are those of
    :func:`read_mp`.
    """
    return _read(path, "about", _settings(
        start_year=start_year, generation_time=generation_time, mature_share=mature_share,
        years_per_step=years_per_step), threads, on_error)


def mp_patches(path, order="index", threads=None, on_error="raise"):
    """The patch list: each patch's name, index, coordinates and every other field of its
    line, by position (initial abundance, density dependence, K, ...).

    Rows follow the file's patch list, or the names with ``order="name"``. A number field
    that is empty or does not read as a number is NaN, a text field that is empty is
    missing, ``include_in_total`` is a nullable boolean (``<NA>`` for anything but TRUE or
    FALSE), and a line with fewer fields gives missing values for the rest. The
    parameters are those of :func:`read_mp`.
    """
    return _read(path, "patch-list", _settings(order=order), threads, on_error)


def range_metrics(path, start_year=1, proportion=0.1, axis="Y", smooth="none", clean=None,
                  occupied_above=0.0, cell_size=None, unit="km", y_up=False, threads=None,
                  on_error="raise", aoo_cell=None, quantiles=(0.05, 0.5, 0.95), along=None):
    """Yearly range metrics: centroids, edges, area and movement.

    The same table as ``TernwickRange``'s CSV, with the same numbers.

    Parameters
    ----------
    path, start_year, threads, on_error
        As for :func:`read_mp`.
    proportion : float
        The share of each year's total population gathered from each end of ``axis``
        for the edge centroids (above 0, at most 1).
    axis : {"X", "Y"}
        The axis along which the edges are taken.
    smooth : str
        ``"none"``, ``"median:N"``, ``"mean:N"`` (a window of N years) or ``"exp:A"``
        (exponential smoothing with weight A from 0 to 1), for every centroid series.
    clean : int, optional
        Drop first the patches that never have this many adjacent recorded years of
        nonzero population.
    occupied_above : float
        A patch is occupied when its population is above this; it shapes ``occupied``,
        ``mcp_area`` and the plain centroid.
    cell_size : float, optional
        The size of one map unit in ``unit``: every coordinate is scaled by it and
        areas by its square.
    unit : {"m", "km"}
        The unit of ``cell_size``.
    y_up : bool
        True when y grows upward on the map; bearings follow it.
    aoo_cell : float, optional
        The side of the cells of the area of occupancy, in the output unit (map units, or
        ``unit`` with ``cell_size``). None: 2 km with ``cell_size``, else no AOO.
    quantiles : sequence of floats
        The quantiles of the ``x_qNN``, ``y_qNN`` and ``along_qNN`` columns, each above 0
        and below 1.
    along : float, optional
        A bearing in degrees, clockwise from the top of the map: adds ``along_qNN``, the
        quantiles of the position along it.

    Returns
    -------
    pandas.DataFrame
        One row per year: ``year``, ``total``, ``occupied``, ``mean_x``/``mean_y``
        (centroid of occupied patches), ``weighted_x``/``weighted_y``
        (population-weighted), ``low_x``/``low_y`` and ``high_x``/``high_y`` (centroids
        of the trailing and leading edge along ``axis``), ``mcp_area`` (squared units),
        ``shift_x``/``shift_y`` (change of the weighted centroid from the year before),
        and for the weighted, low and high centroids the ``distance`` moved since the
        last year with a position, the ``speed`` (per year) and the ``bearing`` (degrees
        clockwise from the top of the map), plus ``weighted_displacement`` (from its
        first position). NaN where a value does not exist.
    """
    settings = _settings(start_year, proportion, axis, smooth, clean, occupied_above,
                         cell_size, unit, y_up, aoo_cell=aoo_cell, quantiles=quantiles,
                         along=along)
    return _read(path, "metrics", settings, threads, on_error)


def mp_settings(path, threads=None, on_error="raise"):
    """The setting lines 7 to 44 of a file in the modelling program's layout, as written:
    ``line`` and ``text`` (UTF-8). Other files give no rows. The parameters are those of
    :func:`read_mp`.
    """
    return _read(path, "settings", _settings(), threads, on_error)


def mp_risk(path, thresholds=None, threads=None, on_error="raise"):
    """Risk curves: the shares of replications that fall below, or rise above, each
    threshold of total abundance.

    Parameters
    ----------
    path, threads, on_error
        As for :func:`read_mp`.
    thresholds : float or sequence of floats, optional
        The thresholds, each once, taken in ascending order. None (default): 101 thresholds, i * M / 100 for i
        = 0 ... 100, M the largest maximum of the replications.

    Returns
    -------
    pandas.DataFrame
        One row per threshold, from the file's "Min.  Max.  Ter." lines: the minimum at
        or below (as the file's own "Time to cross" counts), the terminal abundance at or
        below, the maximum strictly above. A file
        without those lines gives no rows at the default thresholds and NaN shares at
        thresholds given.
    """
    return _read(path, "risk", _settings(thresholds=thresholds), threads, on_error)


def mp_quasi_extinction(path, start_year=1, threads=None, on_error="raise"):
    """Time to quasi-extinction: one row per line of the file's "Time to cross".

    Each line covers the crossing step of the run (``crossing_step`` of
    :func:`mp_about`) in time steps, from ``start_year``; the shares are of the run's
    replications, alone and summed over the lines so far. A file without "Time to cross"
    or without its "(pop mgmnt)" step gives no rows. The parameters are those of
    :func:`read_mp`.
    """
    return _read(path, "quasi-extinction", _settings(start_year=start_year), threads, on_error)


def mp_patch_summary(path, start_year=1, threads=None, on_error="raise"):
    """One row per patch, in patch-list order: its local occupancy and local extinction
    duration as the file writes them ("Local Occupancy", "LocExtDur"; NaN where it does
    not), and the first and last year whose mean population is above 0 (<NA> when none
    is). The parameters are those of :func:`read_mp`.
    """
    return _read(path, "patch-summary", _settings(start_year=start_year), threads, on_error)


def _named(table):
    if not isinstance(table, str) or table not in _CATALOG or table == "across-files":
        raise ArgumentError(f"No table is called {table!r}; the tables are "
                            + ", ".join(t for t in _CATALOG if t != "across-files"))
    return table


def table(path, table, threads=None, on_error="raise", **settings):
    """Any table of the catalog by its name (``columns()`` lists them): the function
    under the named ones, ``table(path, "risk")`` being ``mp_risk(path)``. ``settings``
    are the named functions' own arguments (``start_year``, ``thresholds``, ``smooth``,
    ...); the other parameters are those of :func:`read_mp`.
    """
    return _read(path, _named(table), _settings(**settings), threads, on_error)


def across_files(path, table="metrics", threads=None, on_error="raise", **settings):
    """A table's numbers summarised across many files, as ``TernwickRange
    --across-files`` writes them: led by the columns that name the table's rows (the
    year of the metrics, the threshold of the risk curves, the patch of the patch
    summary), one row a key and number column (``metric``), with ``n`` (the files with a
    value), ``mean``, ``sd`` (n - 1), ``min``, ``q025``, ``median``, ``q975`` (R's type 7)
    and ``max``. ``table`` names the table summarised; ``settings`` are its function's
    arguments (give ``thresholds`` for the risk curves, whose default ones differ from
    file to file). The other parameters are those of :func:`read_mp`.
    """
    return _read(path, _named(table), _settings(**settings), threads, on_error, across=True)


# The arguments a table's function may take beside path, threads and on_error: their
# defaults, and the help of those that read_mp does not document.
_ARGUMENTS = {"start_year": ("1", None), "order": ('"index"', None),
              "thresholds": ("None", """thresholds : float or sequence of floats, optional
        The thresholds, each once, taken in ascending order. None (default): 101 thresholds, i * M / 100 for i
        = 0 ... 100, M the largest maximum of the replications."""),
              "generation_time": ("None", """generation_time : float or "auto", optional
        The generation time in years, which lengthens the red-list horizons (3
        generations, ...). None (default): the first stage matrix's generation time, the
        mean age of the parents (mp_matrix_summary), times the years of a step, as the
        IUCN guidelines define generation length; 0 with a note where the file has none.
        "auto" asks for it (an error where there is none); 0 keeps the horizons fixed
        numbers of years; a number is the generation time."""),
              "mature_share": ("1", """mature_share : float, default 1
        The share of the total population that is mature, for criterion C1 (1: the total
        stands in for the mature individuals)."""),
              "years_per_step": ("None", """years_per_step : float, optional
        The years of a time step. None (default): the file's own time step (lines 36 and
        37), which must be in years.""")}


def _made(table):
    """The function of a table of the catalog that has none written here: its arguments
    are the catalog's, its help the catalog's title and meaning."""
    declared = _CATALOG[table]
    names = declared["arguments"]
    signature = "".join(f"{n}={_ARGUMENTS[n][0]}, " for n in names)
    source = (f"def {declared['function']}(path, {signature}threads=None, on_error='raise'):\n"
              f"    return _read(path, {table!r}, _settings("
              f"{', '.join(f'{n}={n}' for n in names)}), threads, on_error)\n")
    scope = {"_read": _read, "_settings": _settings}
    exec(source, scope)  # the source is made from the catalog's names alone
    function = scope[declared["function"]]
    own = [_ARGUMENTS[n][1] for n in names if _ARGUMENTS[n][1]]
    function.__doc__ = (
        f"{declared['title']}.\n\n    "
        f"{declared['meaning'][0].upper() + declared['meaning'][1:]}.\n\n"
        "    Parameters\n    ----------\n" + "".join(f"    {text}\n" for text in own) +
        "    The other parameters are those of :func:`read_mp`.\n")
    function.__module__ = __name__
    return function


# Every table with a function in the catalog has it here: written above, or made from
# the catalog; each function's help ends with its table's columns.
for _table, _entry in _CATALOG.items():
    _name = _entry["function"]
    if not _name:
        continue
    if _name not in globals():
        globals()[_name] = _made(_table)
    if _name not in __all__:
        __all__.append(_name)
    if _table != "long-inputs":
        _document(globals()[_name], _table)
