"""The same numbers as TernwickRange on generated files in the modelling program's
layout; runs where TERNWICK_RANGE names the binary (the test command sets it)."""

import io
import os
import subprocess

import pandas as pd
import pytest

import ternwick
from conftest import texts

TOOL = os.environ.get("TERNWICK_RANGE")
pytestmark = pytest.mark.skipif(not TOOL, reason="TERNWICK_RANGE is not set")


def cli(like, *args):
    """The tool's CSV, each column as the type the package gives it (texts as texts)."""
    out = subprocess.run([TOOL, *args], capture_output=True, check=True).stdout
    textual = [c for c in like.columns if like[c].dtype in ("category", object)]
    frame = pd.read_csv(io.BytesIO(out), float_precision="round_trip", encoding="utf-8",
                        dtype={c: object for c in textual})
    frame = frame.astype({c: t for c, t in like.dtypes.items() if c not in textual})
    return texts(frame)


@pytest.mark.parametrize("settings, options", [
    ({}, []),
    ({"proportion": 0.25, "axis": "X", "smooth": "median:3", "clean": 2},
     ["--proportion", "0.25", "--axis", "X", "--smooth", "median:3", "--clean", "2"]),
    ({"smooth": "exp:0.3", "occupied_above": 5, "cell_size": 0.25, "unit": "m", "y_up": True},
     ["--smooth", "exp:0.3", "--occupied-above", "5", "--cell-size", "0.25", "--unit", "m",
      "--y-up"]),
    ({"aoo_cell": 20, "quantiles": [0.025, 0.5], "along": 30, "y_up": True},
     ["--aoo-cell", "20", "--quantiles", "0.025,0.5", "--along", "30", "--y-up"]),
])
def test_metrics_equal_the_tool(generated, settings, options):
    ours = ternwick.range_metrics(generated, start_year=1990, **settings)
    theirs = cli(ours, *options, "--start-year", "1990", *generated)
    pd.testing.assert_frame_equal(texts(ours), theirs, check_exact=True)


def test_other_tables_equal_the_tool(generated):
    ours = ternwick.read_mp(generated, start_year=3)
    ours = ours[["file", "year", "time_step", "patch", "index", "x", "y", "population", "sd",
                 "min", "max"]]
    theirs = cli(ours, "--patches", "--start-year", "3", *generated)
    # The tool writes year by year; the package patch by patch: both put in one order.
    order = ["file", "year", "patch"]
    ours = texts(ours).sort_values(order, kind="stable").reset_index(drop=True)
    theirs = theirs.sort_values(order, kind="stable").reset_index(drop=True)
    pd.testing.assert_frame_equal(ours, theirs, check_exact=True)
    for function, option in ((ternwick.mp_totals, "--totals"), (ternwick.mp_about, "--about")):
        ours = function(generated, 3)
        theirs = cli(ours, option, "--start-year", "3", *generated)
        pd.testing.assert_frame_equal(texts(ours), theirs, check_exact=True)


@pytest.fixture(scope="module")
def risky(tmp_path_factory, generated):
    """The generated models and one with a quasi-extinction threshold above 0."""
    from conftest import ROOT
    import sys
    path = tmp_path_factory.mktemp("risky") / "risky.mp"
    with open(path, "wb") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"),
                        "--layout", "--seed", "5", "--threshold", "900", "--step", "1",
                        "--patches", "12", "--years", "20", "--replications", "30"],
                       stdout=out, check=True)
    return generated + [str(path)]


@pytest.mark.parametrize("function, kwargs, options", [
    (ternwick.mp_risk, {}, ["--risk"]),
    (ternwick.mp_risk, {"thresholds": [0, 150.5, 900]}, ["--risk", "--thresholds", "0,150.5,900"]),
    (ternwick.mp_quasi_extinction, {"start_year": 1990}, ["--quasi-extinction"]),
    (ternwick.mp_patch_summary, {"start_year": 1990}, ["--patch-summary"]),
    (ternwick.mp_about, {"start_year": 1990}, ["--about"]),
    (ternwick.mp_about, {"start_year": 1990, "generation_time": "auto", "mature_share": 0.5},
     ["--about", "--generation-time", "auto", "--mature-share", "0.5"]),
    (ternwick.mp_threat, {"start_year": 1990}, ["--threat"]),
    (ternwick.mp_threat, {"start_year": 1990, "generation_time": 1.5, "years_per_step": 2},
     ["--threat", "--generation-time", "1.5", "--years-per-step", "2"]),
    (ternwick.mp_patches, {}, ["--patch-list"]),
    (ternwick.mp_settings, {}, ["--settings"]),
    (ternwick.mp_replications, {}, ["--replications"]),
])
def test_risk_tables_equal_the_tool(risky, function, kwargs, options):
    ours = function(risky, **kwargs)
    theirs = cli(ours, *options, "--start-year", "1990", *risky)
    if function is ternwick.mp_about:
        theirs["simulated_at_time"] = pd.to_datetime(theirs["simulated_at_time"])
    pd.testing.assert_frame_equal(texts(ours), theirs, check_exact=True)
    if function is ternwick.mp_quasi_extinction:
        assert ours["quasi_extinction"].sum() > 0
    if function is ternwick.mp_threat:
        # The categories are ordered, lowest first, whatever the rows hold.
        for name in ("category_a", "category_c1", "category_e", "category"):
            assert list(ours[name].cat.categories) == ["none", "VU", "EN", "CR"]
            assert ours[name].cat.ordered
        assert (ours["category"] >= ours["category_a"]).where(
            ours["category_a"].notna(), True).all()


def test_thresholds_must_be_finite_numbers(heathland):
    for bad in ([], "1,2", [1, float("nan")], [True]):
        with pytest.raises(ternwick.ArgumentError, match="thresholds must be"):
            ternwick.mp_risk(heathland, thresholds=bad)
    # A file without replication lines: NaN shares at thresholds given, no default rows.
    assert ternwick.mp_risk(heathland, thresholds=5)["interval_extinction"].isna().all()
    assert len(ternwick.mp_risk(heathland)) == 0


def test_inputs_join_the_long_table(risky):
    """read_mp(inputs=True) is the long table joined with the patch list's K and initial
    abundance; the patch list's NA rules hold on the generator's empty fields."""
    joined = ternwick.read_mp(risky, inputs=True)
    listed = ternwick.mp_patches(risky)
    merged = ternwick.read_mp(risky).merge(
        listed[["file", "patch", "carrying_capacity", "initial_abundance"]],
        on=["file", "patch"], how="left")
    pd.testing.assert_frame_equal(texts(joined), texts(merged), check_exact=True)
    assert listed["k_sd"].isna().any() and listed["allee"].isna().any()
    assert listed["include_in_total"].dtype == "boolean"
    assert set(listed["density_dependence"].astype(str)) <= {"EX", "CE", "BH"}
    with pytest.raises(ternwick.ArgumentError, match="inputs must be True or False"):
        ternwick.read_mp(risky, inputs="yes")


def test_one_version():
    """The package's version is the tool's: both come from CMakeLists.txt."""
    out = subprocess.run([TOOL, "--version"], capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["TernwickRange", ternwick.__version__]


@pytest.mark.parametrize("table, settings, options", [
    ("metrics", {"start_year": 1990}, []),
    ("totals", {"start_year": 1990}, ["--totals"]),
    ("about", {"start_year": 1990}, ["--about"]),
    ("threat", {"start_year": 1990}, ["--threat"]),
    ("risk", {"thresholds": [0, 150.5, 900]}, ["--risk", "--thresholds", "0,150.5,900"]),
    ("quasi-extinction", {"start_year": 1990}, ["--quasi-extinction"]),
    ("patch-summary", {"start_year": 1990}, ["--patch-summary"]),
    ("replications", {}, ["--replications"]),
])
def test_across_files_equal_the_tool(risky, table, settings, options):
    ours = ternwick.across_files(risky, table, **settings)
    theirs = cli(ours, *options, "--across-files", "--start-year", "1990", *risky)
    pd.testing.assert_frame_equal(texts(ours), theirs, check_exact=True)


def test_any_table_by_name(risky):
    pd.testing.assert_frame_equal(ternwick.table(risky, "risk"), ternwick.mp_risk(risky))
    with pytest.raises(ternwick.ArgumentError, match="No table is called 'nothing'"):
        ternwick.table(risky, "nothing")
    with pytest.raises(ternwick.ArgumentError, match="not summarised across files"):
        ternwick.across_files(risky, "patch-list")


def test_every_function_of_the_catalog_is_here():
    listed = pd.read_csv(io.StringIO(subprocess.run([TOOL, "--tables"], capture_output=True,
                                                    text=True, check=True).stdout))
    for name in listed["function"].dropna():
        assert name in ternwick.__all__ and callable(getattr(ternwick, name)), name
    # The package's list of the tables is the tool's.
    ours = ternwick.tables()
    assert ours["table"].tolist() == listed["table"].tolist()
    assert ours["function"].tolist() == listed["function"].fillna("").tolist()
    assert ours["keys"].tolist() == listed["keys"].tolist()
    assert ours["summarised"].tolist() == listed["summarised"].tolist()
    assert "thresholds" in str(__import__("inspect").signature(ternwick.mp_risk))


def test_pictures_are_the_tools_bytes_with_the_same_refusals(tmp_path):
    from conftest import EXAMPLES
    model = os.path.join(EXAMPLES, "marsh-run.mp")
    ours = [tmp_path / "ours.svg", tmp_path / "ours.html"]
    theirs = [tmp_path / "theirs.svg", tmp_path / "theirs.html"]
    written = ternwick.picture(model, 2000, svg=ours[0], html=ours[1], smooth="median:3",
                               title="Marsh", subtitle=False, generation_time="auto")
    assert written == [ours[0], ours[1]]
    subprocess.run([TOOL, "--svg", theirs[0], "--html", theirs[1], "--smooth", "median:3",
                    "--title", "Marsh", "--no-subtitle", "--generation-time", "auto", model,
                    "2000"], check=True, capture_output=True)
    for mine, tool in zip(ours, theirs):
        assert mine.read_bytes() == tool.read_bytes(), mine
    with pytest.raises(ternwick.FileError, match="/dev/null: it exists and is not a regular file"):
        ternwick.picture(model, svg="/dev/null")
    with pytest.raises(ternwick.ArgumentError, match="svg .* is the model file"):
        ternwick.picture(model, svg=model)
    with pytest.raises(ternwick.ArgumentError, match="svg and html name the same file"):
        ternwick.picture(model, svg=ours[0], html=ours[0])
    with pytest.raises(ternwick.ArgumentError, match="give svg, html or both"):
        ternwick.picture(model)
