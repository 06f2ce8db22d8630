"""A study as one NetCDF file, read back with netCDF4 and xarray against the tables."""

import os
import subprocess
import sys
import warnings

import numpy as np
import pandas as pd
import pytest

import ternwick
from conftest import ROOT

netCDF4 = pytest.importorskip("netCDF4")
xr = pytest.importorskip("xarray")
pytestmark = [pytest.mark.skipif(not ternwick._ternwick.has_netcdf,
                                 reason="this build of ternwick has no NetCDF support"),
              pytest.mark.filterwarnings("ignore::ternwick.TernwickNote")]


def generate(path, *options):
    with open(path, "wb") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"),
                        "--layout", "--replications", "10", "--threshold", "40", *options],
                       stdout=out, check=True)
    return str(path)


@pytest.fixture(scope="module")
def study_files(tmp_path_factory):
    """Three runs of the same patches and years, a file saved before its run, and two
    files that differ from them: one patch more, and fewer years."""
    folder = tmp_path_factory.mktemp("netcdf")
    same = ["--patches", "12", "--years", "15"]
    runs = [generate(folder / f"run{seed}.mp", *same, "--seed", str(seed)) for seed in (1, 2, 3)]
    unrun = generate(folder / "unrun.mp", *same, "--seed", "4", "--no-results")
    more = generate(folder / "more.mp", "--patches", "13", "--years", "15", "--seed", "5")
    fewer = generate(folder / "fewer.mp", "--patches", "12", "--years", "10", "--seed", "6")
    return folder, runs[:2] + [unrun] + runs[2:], more, fewer


def values(array):
    return np.asarray(array, dtype=float)


def floats(column):
    """A column's values as floats, NaN where missing (nullable columns too)."""
    return column.to_numpy(dtype=float, na_value=np.nan)


def test_every_value_reads_back_as_the_tables_give_it(study_files):
    folder, files, _, _ = study_files
    out = folder / "study.nc"
    thresholds = [0, 25, 100, 400]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert ternwick.to_netcdf(files, out, start_year=2001, thresholds=thresholds,
                                  cell_size=0.5, threads=2) == out
    assert [str(w.message) for w in caught if "unrun.mp" in str(w.message)], caught
    study = xr.open_dataset(out)
    # Files and patches are numbered; their names are auxiliary coordinates.
    assert list(study["file_name"].values) == files
    assert list(study["file"].values) == [1, 2, 3, 4]
    assert "file_name" in study["population"].coords and "patch_name" in study["x"].coords
    assert study.sizes == {"file": 4, "year": 15, "patch": 12, "threshold": 4}

    # The patch blocks: the long table, file by file.
    long = ternwick.read_mp(files, start_year=2001)
    assert list(study["year"].values) == list(range(2001, 2016))
    assert list(study["time_step"].values) == list(range(1, 16))
    for i, file in enumerate(files):
        rows = long[long["file"] == file]
        if file.endswith("unrun.mp"):
            assert rows.empty
            assert study["population"][i].isnull().all()
            continue
        for variable, column in (("population", "population"), ("population_sd", "sd"),
                                 ("population_min", "min"), ("population_max", "max")):
            table = rows.pivot(index="year", columns="patch", values=column)
            table = table[list(study["patch_name"].values)]
            np.testing.assert_array_equal(values(study[variable][i]), table.astype(float).to_numpy())
        first = rows[rows["year"] == 2001].set_index("patch").loc[list(study["patch_name"].values)]
        # The coordinates as the cell size scales them.
        np.testing.assert_array_equal(values(study["x"][i]), floats(first["x"]) * 0.5)

    # Every number column of the metrics, file by file and year by year.
    metrics = ternwick.range_metrics(files, start_year=2001, cell_size=0.5)
    numbers = [c for c in metrics.columns if c not in ("file", "year", "time_step")]
    assert numbers and all(name in study for name in numbers)
    for i, file in enumerate(files):
        rows = metrics[metrics["file"] == file].set_index("year").reindex(study["year"].values)
        for name in numbers:
            np.testing.assert_array_equal(values(study[name][i]), floats(rows[name]),
                                          err_msg=name)

    # The about record: numbers and texts.
    about = ternwick.mp_about(files, start_year=2001)
    for name in about.columns:
        if name == "file":
            continue
        column = about[name]
        if pd.api.types.is_numeric_dtype(column.dtype):
            np.testing.assert_array_equal(values(study[name]), floats(column), err_msg=name)
        elif not pd.api.types.is_datetime64_any_dtype(column.dtype):
            expected = ["" if v is None or v is pd.NA or v != v else str(v)
                        for v in column.astype(object)]
            assert [str(v) for v in study[name].values] == expected, name

    # The risk curves at the thresholds given: the unrun file's are missing.
    risk = ternwick.mp_risk(files, thresholds=thresholds)
    np.testing.assert_array_equal(study["threshold"].values, thresholds)
    for i, file in enumerate(files):
        rows = risk[risk["file"] == file]
        for name in ("interval_extinction", "terminal_extinction", "interval_explosion"):
            expected = floats(rows[name]) if len(rows) else np.full(4, np.nan)
            np.testing.assert_array_equal(values(study[name][i]), expected, err_msg=name)
    study.close()


def test_conventions_units_and_compression(study_files):
    folder, files, _, _ = study_files
    out = folder / "conventions.nc"
    ternwick.to_netcdf(files, out, cell_size=2, unit="m")
    with netCDF4.Dataset(out) as study:
        assert study.Conventions == "CF-1.8"
        assert study.source.startswith("Ternwick ") and "Python" in study.source
        assert "to_netcdf" in study.history
        assert study.data_model == "NETCDF4"
        # Units as UDUNITS reads them: counts are "1" with the thing counted in the long
        # name, and a calendar year has none.
        units = {"population": "1", "x": "m", "total": "1", "generation_time_used": "year",
                 "time_step_size": "year", "file": "1", "patch": "1", "time_step": "1",
                 "mcp_area": "m2", "weighted_speed": "m year-1", "occupied": "1",
                 "weighted_bearing": "degree", "range_filling": "1"}
        for name, unit in units.items():
            assert study[name].units == unit, name
        assert "units" not in study["year"].ncattrs()
        assert study["total"].long_name.endswith(" (individuals)")
        assert study["occupied"].long_name.endswith(" (patches)")
        for name, variable in study.variables.items():
            assert variable.long_name, name
            coordinate = name in ("file", "year", "time_step", "patch", "threshold")
            if variable.dtype in (np.float64, np.int32) and not coordinate:
                assert "_FillValue" in variable.ncattrs(), name
                assert variable.filters()["zlib"] and variable.filters()["shuffle"], name
        assert study["population"].chunking() == [1, 15, 12]
        assert study["total"].chunking()[1] == 15


def test_a_refused_study_writes_nothing(study_files, tmp_path):
    _, files, more, fewer = study_files
    out = tmp_path / "refused.nc"
    with pytest.raises(ternwick.Error, match="does not have the patches of"):
        ternwick.to_netcdf(files + [more], out)
    with pytest.raises(ternwick.Error, match="covers the years 1 to 10"):
        ternwick.to_netcdf(files + [fewer], out)
    with pytest.raises(ternwick.ArgumentError, match="is the model file"):
        ternwick.to_netcdf(files, files[0])
    with pytest.raises(ternwick.ArgumentError, match="no argument"):
        ternwick.to_netcdf(files, out, format="csv")
    assert os.listdir(tmp_path) == []


def test_the_command_line_writes_the_same_study(study_files, tmp_path):
    tool = os.environ.get("TERNWICK_RANGE")
    if not tool:
        pytest.skip("TERNWICK_RANGE names no TernwickRange binary")
    _, files, _, _ = study_files
    ours = tmp_path / "python.nc"
    theirs = tmp_path / "cli.nc"
    ternwick.to_netcdf(files, ours, start_year=1990, thresholds=[0, 50], smooth="mean:3")
    done = subprocess.run([tool, "--netcdf", str(theirs), "--start-year", "1990", "--jobs", "2",
                           "--thresholds", "0,50", "--smooth", "mean:3", *files],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "unrun.mp" in done.stderr
    with xr.open_dataset(ours) as a, xr.open_dataset(theirs) as b:
        xr.testing.assert_identical(a.drop_attrs() if hasattr(a, "drop_attrs") else
                                    a.assign_attrs(source="", history=""),
                                    b.drop_attrs() if hasattr(b, "drop_attrs") else
                                    b.assign_attrs(source="", history=""))


def test_parts_open_as_one_study_on_a_dask_cluster(study_files, tmp_path):
    distributed = pytest.importorskip("distributed")
    _, files, _, _ = study_files
    parts = [tmp_path / "part1.nc", tmp_path / "part2.nc"]
    ternwick.to_netcdf(files[:2], parts[0])
    ternwick.to_netcdf(files[2:], parts[1])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None,
                                  local_directory=str(tmp_path / "dask")) as cluster, \
            distributed.Client(cluster):
        study = xr.open_mfdataset([str(p) for p in parts], combine="nested", concat_dim="file",
                                  parallel=True, data_vars="minimal", coords="minimal",
                                  compat="override")
        median = study["total"].median("file").compute()
        study.close()
    metrics = ternwick.range_metrics(files)
    expected = metrics.groupby("year")["total"].median()
    np.testing.assert_allclose(median.values, floats(expected), rtol=0, atol=1e-9)
