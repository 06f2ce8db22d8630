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


def test_a_design_is_the_tools_and_its_files_too(tmp_path):
    model = os.path.join(EXAMPLES, "marsh-run.mp")
    low = ternwick.mp_edit(model, tmp_path / "low.mp",
                           ["rmax[*]*=0.8", "carrying_capacity[1-3]=100", "replications=20",
                            "stage_matrix[1](2,1)=0.3", "k_change[2]=0.3"])
    with pytest.warns(ternwick.TernwickNote, match="k_change"):
        design = ternwick.mp_vary(low, model, n=6, seed=11)
    assert design.shape[0] == 6 and design["file"].iloc[5] == "low_6.mp"
    strata = sorted(int(u * 6) for u in design["u_rmax"])
    assert strata == list(range(6))
    failed = ternwick.mp_write_design(design, model, tmp_path / "runs", jobs=2)
    assert failed.empty and len(os.listdir(tmp_path / "runs")) == 6
    paired = ternwick.mp_vary(low, model, draws=design, seed=99)
    assert paired["u_rmax"].tolist() == design["u_rmax"].tolist()
    if os.path.exists(EDIT):
        cli = subprocess.run([EDIT, "--vary", low, model, "-n", "6", "--seed", "11"],
                             capture_output=True, text=True, check=True).stdout
        import io
        import pandas as pd
        want = pd.read_csv(io.StringIO(cli), float_precision="round_trip")
        assert want.columns.tolist() == design.columns.tolist()
        assert (want.iloc[:, 1:].to_numpy() == design.iloc[:, 1:].to_numpy()).all()
        (tmp_path / "design.csv").write_text(cli)
        subprocess.run([EDIT, "--design", str(tmp_path / "design.csv"), "--out-dir",
                        str(tmp_path / "cli"), model], check=True)
        for name in design["file"]:
            assert (tmp_path / "runs" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes()
    design.loc[2, "carrying_capacity[1]"] = 10.5
    with pytest.warns(ternwick.TernwickWarning, match="row 3"):
        failed = ternwick.mp_write_design(design, model, tmp_path / "more", jobs=1)
    assert failed["row"].tolist() == [3] and len(os.listdir(tmp_path / "more")) == 5
