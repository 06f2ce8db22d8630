"""The worked example and files in the modelling program's layout: tables and numbers."""

import os
import pickle

import numpy as np
import pandas as pd
import pytest

import ternwick
from conftest import LAYOUT, ROOT, texts

GOLDEN = os.path.join(ROOT, "tests", "e2e", "range")


def test_metrics_and_patches_equal_the_tools_csv(heathland):
    metrics = ternwick.range_metrics(heathland, start_year=2000)
    whole = ternwick.columns("metrics").query("type == 'whole'")["column"]
    expected = pd.read_csv(os.path.join(GOLDEN, "heathland-metrics.csv"),
                           float_precision="round_trip",
                           dtype={c: "Int64" for c in whole
                                  if c not in ("year", "time_step", "occupied")})
    pd.testing.assert_frame_equal(metrics, expected, check_exact=True)

    patches = ternwick.read_mp(heathland, start_year=2000)
    assert list(patches.columns) == ["patch", "index", "x", "y", "year", "time_step",
                                     "population", "sd", "min", "max"]
    assert patches["year"].dtype == np.int64 and patches["index"].dtype == "Int64"
    by_year = texts(patches).sort_values(["year", "index"], kind="stable")[
        ["year", "time_step", "patch", "index", "x", "y", "population", "sd", "min", "max"]]
    expected = pd.read_csv(os.path.join(GOLDEN, "heathland-patches.csv"),
                           float_precision="round_trip", dtype={"index": "Int64"})
    pd.testing.assert_frame_equal(texts(by_year).reset_index(drop=True), expected,
                                  check_exact=True)
    assert patches["patch"].dtype == "category"


def test_the_other_tables_agree_with_the_long_one(heathland):
    patches = ternwick.read_mp(heathland, start_year=2000)
    listed = ternwick.mp_patches(heathland)
    first = patches.drop_duplicates("patch")[["patch", "index", "x", "y"]].reset_index(drop=True)
    pd.testing.assert_frame_equal(listed[["patch", "index", "x", "y"]], first)
    # Rows follow the file's patch list unless asked to follow the names.
    assert list(listed["index"]) == list(range(1, len(listed) + 1))
    assert patches["index"].is_monotonic_increasing
    by_name = ternwick.mp_patches(heathland, order="name")
    assert list(by_name["patch"]) == sorted(listed["patch"], key=lambda n: n.encode())
    assert list(ternwick.read_mp(heathland, order="name")["patch"].unique()) == \
        list(by_name["patch"])
    with pytest.raises(ValueError, match="order takes index or name, not 'size'"):
        ternwick.read_mp(heathland, order="size")
    totals = ternwick.mp_totals(heathland, start_year=2000)
    assert list(totals["year"]) == list(range(2000, 2000 + len(totals)))
    sums = patches.groupby("year")["population"].sum().to_numpy()
    np.testing.assert_allclose(totals["mean"], sums, rtol=1e-5)  # the file rounds its totals
    about = ternwick.mp_about(heathland)
    assert about.loc[0, "file"] == heathland and about.loc[0, "patches"] == len(listed)


def test_layout_files_and_names(tmp_path):
    frog = ternwick.read_mp(os.path.join(LAYOUT, "frog-a-crlf.mp"))
    assert list(frog["patch"].unique()) == ["Frog A", "Pop 2"]
    assert ((frog["min"] <= frog["population"]) & (frog["population"] <= frog["max"])).all()
    assert not pd.isna(ternwick.mp_about(os.path.join(LAYOUT, "frog-a-crlf.mp"))
                       .loc[0, "replications"])
    latin1 = tmp_path / "latin1.mp"
    latin1.write_bytes(b"Tiny model\nCr\xe9ment,0,0,a.KCH\n\xc9tang,10,0,b.KCH\nMigration\n"
                       b"Pop. ALL\n5\nPop. 1\n2 0\nPop. 2\n3 0\n")
    assert list(ternwick.mp_patches(latin1)["patch"]) == ["Cr\u00e9ment", "\u00c9tang"]


def test_the_about_record_holds_plain_texts_and_a_date_time(heathland):
    frog = ternwick.mp_about(os.path.join(LAYOUT, "frog-a-crlf.mp"))
    assert frog.loc[0, "version"] == "6.0" and type(frog.loc[0, "version"]) is str
    assert frog.loc[0, "simulated_at"] == "12/16/2026 9:41:07"
    assert frog.loc[0, "simulated_at_time"] == pd.Timestamp("2026-12-16 09:41:07")
    assert frog["simulated_at_time"].dtype == "datetime64[ns]"
    # A hand-written file has no title line and no run: no title, no date.
    about = ternwick.mp_about(heathland)
    assert about.loc[0, "title"] is None and about.loc[0, "version"] is None
    assert pd.isna(about.loc[0, "simulated_at_time"])
    assert list(map(str, about.dtypes)) == list(map(str, ternwick._empty("about").dtypes))


def test_a_model_saved_before_it_was_run_gives_no_rows_and_a_note():
    with pytest.warns(ternwick.TernwickNote, match="no simulation results"):
        empty = ternwick.read_mp(os.path.join(LAYOUT, "saved-before-run.mp"))
    assert len(empty) == 0 and len(empty.columns) == 10


def test_settings_reach_the_metrics(heathland):
    plain = ternwick.range_metrics(heathland, 2000)
    scaled = ternwick.range_metrics(heathland, 2000, cell_size=2)
    pd.testing.assert_series_equal(scaled["weighted_x"], plain["weighted_x"] * 2)
    np.testing.assert_allclose(scaled["mcp_area"], plain["mcp_area"] * 4)
    smoothed = ternwick.range_metrics(heathland, 2000, smooth="median:3", axis="x")
    assert np.isnan(smoothed["weighted_x"][0]) and not np.isnan(smoothed["weighted_x"][1])


def test_columns_are_owned_by_the_frame(heathland):
    first = ternwick.read_mp(heathland)
    second = ternwick.read_mp(heathland)
    first.loc[0, "population"] = -1
    assert second.loc[0, "population"] != -1
    restored = pickle.loads(pickle.dumps(second))
    pd.testing.assert_frame_equal(restored, ternwick.read_mp(heathland))


@pytest.mark.parametrize("function, table", [
    (getattr(ternwick, entry["function"]), name) for name, entry in ternwick._CATALOG.items()
    if entry["function"] and name != "long-inputs"])
def test_every_function_follows_its_tables_declaration(heathland, function, table):
    declared = template = ternwick.columns(table)
    # One column a default quantile, and no bearing by default.
    rows = []
    for row in declared.to_dict("records"):
        if "NN" not in row["column"]:
            rows.append(row)
        elif not row["column"].startswith("along_"):
            rows += [dict(row, column=row["column"].replace("NN", q)) for q in ("05", "50", "95")]
    declared = pd.DataFrame(rows)
    # The threat needs the years of a step, which the example's layout does not give.
    frame = function(heathland, **({"years_per_step": 1} if table == "threat" else {}))
    assert list(frame.columns) == list(declared["column"])
    # The dtypes follow the declared types, and the docstring lists the same columns.
    dtypes = {"whole": ("int64", "Int64"), "number": ("float64",),
              "text": ("category", "object"), "date-time": ("datetime64[ns]",),
              "logical": ("boolean",), "category": ("category",)}
    for name, kind in zip(declared["column"], declared["type"]):
        assert str(frame[name].dtype) in dtypes[kind], name
    documented = function.__doc__.split("Columns\n    -------\n")[1]
    assert [line.split(" : ")[0].strip() for line in documented.splitlines()
            if " : " in line] == list(template["column"])
    with pytest.raises(ternwick.ArgumentError, match="No table is called 'metric'"):
        ternwick.columns("metric")


def test_totals_equal_an_independent_reading_of_pop_all():
    """The "Pop. ALL" lines of the example run, parsed here, are the totals' numbers."""
    run = os.path.join(ROOT, "examples", "marsh-run.mp")
    with open(run, encoding="latin-1") as f:
        text = f.read().splitlines()
    first = text.index("Pop. ALL") + 1
    numbers = [[float(v) for v in line.split()] for line in text[first:first + 40]]
    totals = ternwick.mp_totals(run, start_year=2000)
    assert list(totals["year"]) == list(range(2000, 2040))
    assert list(totals["time_step"]) == list(range(1, 41))
    assert totals[["mean", "sd", "min", "max"]].to_numpy().tolist() == numbers
