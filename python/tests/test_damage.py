"""Damaged model files give the sound file's table or a failure, never another table:
the damage of the command-line check, read through the package, many files at once."""

import os
import subprocess
import sys
import warnings

import pytest

import ternwick
from conftest import ROOT, texts

DAMAGE = os.path.join(ROOT, "tests", "e2e", "check_damage.py")


@pytest.mark.parametrize("function, options", [
    (ternwick.read_mp, {"start_year": 2000}),
    (ternwick.mp_totals, {"start_year": 2000}),
    (ternwick.mp_about, {}),
    (ternwick.range_metrics, {"start_year": 2000}),
    (ternwick.mp_quasi_extinction, {"start_year": 2000}),
    (ternwick.mp_patch_summary, {"start_year": 2000}),
    (ternwick.mp_patches, {}),
    (ternwick.mp_replications, {}),
])
def test_damaged_files_fail_or_give_the_sound_table(function, options, tmp_path):
    subprocess.run([sys.executable, DAMAGE, "--write", str(tmp_path)], check=True)
    folder = tmp_path / "damaged"
    files = sorted(str(folder / name) for name in os.listdir(folder))
    kinds = (tmp_path / "labels.txt").read_text().splitlines()
    want = texts(function(str(tmp_path / "sound.mp"), **options)).drop(columns="file",
                                                                        errors="ignore")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = texts(function(files, threads=2, on_error="warn", **options))
    failed = [w for w in caught if issubclass(w.category, ternwick.TernwickWarning)]
    wrong = []
    for path, kind in zip(files, kinds):
        rows = got[got["file"] == path].drop(columns="file").reset_index(drop=True)
        if len(rows) and not rows.equals(want):
            wrong.append(kind)
    assert not wrong, wrong
    # Every file left out failed with a message: none gave an empty table quietly.
    assert len(failed) == len(files) - got["file"].nunique()


@pytest.mark.parametrize("function, options", [
    (ternwick.read_mp, {"start_year": 2000}), (ternwick.mp_totals, {"start_year": 2000}),
    (ternwick.mp_about, {}), (ternwick.range_metrics, {"start_year": 2000}),
    (ternwick.mp_risk, {}), (ternwick.mp_quasi_extinction, {"start_year": 2000}),
    (ternwick.mp_patch_summary, {"start_year": 2000}), (ternwick.mp_patches, {}),
    (ternwick.mp_settings, {}), (ternwick.mp_replications, {})])
def test_a_byte_order_mark_is_skipped_with_a_note(function, options, tmp_path):
    subprocess.run([sys.executable, DAMAGE, "--write", str(tmp_path)], check=True)
    sound = (tmp_path / "sound.mp").read_bytes()
    (tmp_path / "marked.mp").write_bytes(b"\xef\xbb\xbf" + sound)
    want = texts(function(str(tmp_path / "sound.mp"), **options)).drop(columns="file",
                                                                        errors="ignore")
    with pytest.warns(ternwick.TernwickNote, match="byte-order mark"):
        got = function(str(tmp_path / "marked.mp"), **options)
    assert texts(got).drop(columns="file", errors="ignore").equals(want)


def test_an_empty_title_is_empty_text(tmp_path):
    subprocess.run([sys.executable, DAMAGE, "--write", str(tmp_path)], check=True)
    lines = (tmp_path / "sound.mp").read_bytes().split(b"\r\n")
    (tmp_path / "untitled.mp").write_bytes(b"\r\n".join(lines[:1] + [b""] + lines[2:]))
    assert ternwick.mp_about(str(tmp_path / "untitled.mp"))["title"].tolist() == [""]
