"""Lists of files: a leading file column, the files' order, any number of threads."""

import threading

import pandas as pd
import pytest

import ternwick
from conftest import texts


@pytest.mark.parametrize("function", [ternwick.read_mp, ternwick.mp_totals,
                                      ternwick.range_metrics, ternwick.mp_patches])
def test_a_list_of_files_is_the_files_one_after_another(function, heathland, fenland):
    files = [heathland, fenland, heathland]
    many = function(files, threads=2)
    assert many.columns[0] == "file"
    singles = [function(f, threads=1) for f in files]
    assert list(many["file"]) == [f for f, one in zip(files, singles) for _ in range(len(one))]
    assert list(many["file"].cat.categories) == files[:2]
    joined = pd.concat([texts(one) for one in singles], ignore_index=True)
    pd.testing.assert_frame_equal(texts(many.drop(columns="file")), joined)
    pd.testing.assert_frame_equal(function(files, threads=1), many)
    one = function([heathland])
    assert list(one.columns[:1]) == ["file"] and len(one) == len(singles[0])


def test_about_keeps_its_own_file_column(heathland, fenland):
    about = ternwick.mp_about([heathland, fenland])
    assert list(about["file"]) == [heathland, fenland]
    assert list(about.columns[:2]) == ["file", "version"]
    # One dtype for file in every table: tables merge on it as they come.
    patches = ternwick.mp_patches([heathland, fenland])
    assert about["file"].dtype == "category" and patches["file"].dtype == "category"
    merged = patches.merge(about[["file", "patches"]], on="file")
    assert len(merged) == len(patches) and merged["patches"].notna().all()


def test_a_failing_file_raises_or_is_left_out(heathland, fenland, tmp_path):
    missing = str(tmp_path / "missing.mp")
    with pytest.raises(OSError, match="Cannot open model file .*missing.mp"):
        ternwick.read_mp([heathland, missing, fenland])
    with pytest.warns(ternwick.TernwickWarning, match="missing.mp") as caught:
        rest = ternwick.range_metrics([heathland, missing, fenland], on_error="warn")
    assert list(rest["file"].unique()) == [heathland, fenland]
    # The failures as data: in the table and in the warning, with file, kind and line.
    failures = rest.attrs["failures"]
    assert list(failures.columns) == ["file", "kind", "line", "message"]
    assert failures["file"].tolist() == [missing] and failures["kind"].tolist() == ["file"]
    assert pd.isna(failures.loc[0, "line"])
    warning = caught[0].message
    assert (warning.file, warning.kind, warning.line) == (missing, "file", None)
    # A damaged file names its line.
    cut = tmp_path / "cut.mp"
    cut.write_bytes(open(heathland, "rb").read()[:-200])
    with pytest.warns(ternwick.TernwickWarning):
        frame = ternwick.mp_totals([heathland, str(cut)], on_error="warn")
    assert frame.attrs["failures"]["kind"].tolist() == ["format"]
    assert ternwick.mp_totals([heathland], on_error="warn").attrs["failures"].empty


def test_python_threads_run_while_files_are_read(heathland):
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    before = len(ticks)
    ternwick.read_mp([heathland] * 3000, threads=1)
    during = len(ticks) - before
    stop.set()
    ticker.join()
    assert during > 10
