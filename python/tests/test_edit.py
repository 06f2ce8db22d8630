import os
import subprocess

import pytest

import ternwick
from conftest import EXAMPLES

TOOL = os.environ.get("TERNWICK_RANGE", "")
EDIT = os.path.join(os.path.dirname(TOOL), "TernwickEdit")


def test_mp_edit_writes_the_tools_bytes(tmp_path):
    model = os.path.join(EXAMPLES, "marsh-run.mp")
    edits = ["rmax[*]*=1.1", 'carrying_capacity["Pop 3", 5]=500', "stage_matrix[1](2,1)=0.5",
             "replications=500"]
    assert ternwick.mp_edit(model, tmp_path / "py.mp", edits) == str(tmp_path / "py.mp")
    patches = ternwick.mp_patches(tmp_path / "py.mp")
    assert patches.loc[[2, 4], "carrying_capacity"].tolist() == [500, 500]
    ternwick.mp_edit(model, tmp_path / "same.mp")
    assert (tmp_path / "same.mp").read_bytes() == open(model, "rb").read()
    if os.path.exists(EDIT):
        sets = [arg for e in edits for arg in ("--set", e)]
        subprocess.run([EDIT] + sets + [model, "-o", str(tmp_path / "cli.mp")], check=True)
        assert (tmp_path / "py.mp").read_bytes() == (tmp_path / "cli.mp").read_bytes()


def test_mp_edit_refusals_leave_nothing(tmp_path):
    model = os.path.join(EXAMPLES, "marsh-run.mp")
    with pytest.raises(ternwick.ArgumentError, match="the model has 24 patches, not 99"):
        ternwick.mp_edit(model, tmp_path / "bad.mp", "rmax[99]=2")
    with pytest.raises(ternwick.FormatError, match="not in the program's layout"):
        ternwick.mp_edit(os.path.join(EXAMPLES, "heathland.mp"), tmp_path / "bad.mp", "rmax[1]=2")
    with pytest.raises(ternwick.ArgumentError, match="edits must be"):
        ternwick.mp_edit(model, tmp_path / "bad.mp", [1.5])
    assert os.listdir(tmp_path) == []
