"""Every failure raises OSError or ValueError with the library's message, and the
interpreter goes on."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

import ternwick
from conftest import LAYOUT, ROOT


def test_every_error_path(heathland, tmp_path):
    table = tmp_path / "table.csv"
    table.write_text("a,b\n1,2\n")
    lines = open(os.path.join(LAYOUT, "frog-a-crlf.mp"), "rb").read().splitlines(True)
    cut = tmp_path / "cut.mp"
    cut.write_bytes(b"".join(lines[:-3]))
    cases = [
        (ternwick.FileError, "Cannot open model file", lambda: ternwick.read_mp(tmp_path / "none.mp")),
        (ternwick.FileError, "test_every_error_path0 is not a regular file", lambda: ternwick.read_mp(tmp_path)),
        (ternwick.FormatError, "No patch list found in .*table.csv", lambda: ternwick.read_mp(table)),
        (ternwick.FormatError, "cut.mp is cut short", lambda: ternwick.range_metrics(cut)),
        (ternwick.ArgumentError, "not an empty list", lambda: ternwick.read_mp([])),
        # Every message names the argument and quotes the whole value given.
        (ternwick.ArgumentError, "thresholds must be None or finite numbers, not '10,50'",
         lambda: ternwick.mp_risk(heathland, thresholds="10,50")),
        (ternwick.ArgumentError, "quantiles must be numbers above 0 and below 1, not '0.1'",
         lambda: ternwick.range_metrics(heathland, quantiles="0.1")),
        (ternwick.ArgumentError, "smooth takes none, median:N, mean:N or exp:A, not 'median'",
         lambda: ternwick.range_metrics(heathland, smooth="median")),
        (ternwick.ArgumentError, r"quantiles must each lie above 0 \(from 0.00001\) and below 1, "
                                 r"not '1e-06,0.5'",
         lambda: ternwick.range_metrics(heathland, quantiles=[0.000001, 0.5])),
        (ternwick.ArgumentError, "a path or a list of paths", lambda: ternwick.read_mp(12)),
        (ternwick.ArgumentError, "start_year must be a whole", lambda: ternwick.read_mp(heathland, "1990")),
        (ternwick.ArgumentError, "threads must be a whole number from 1 to 4096, not 0",
         lambda: ternwick.read_mp(heathland, threads=0)),
        (ternwick.ArgumentError, "threads must be a whole", lambda: ternwick.read_mp(heathland, threads=1.5)),
        (ternwick.ArgumentError, "threads must be a whole number from 1 to 4096, not 1000000000000",
         lambda: ternwick.read_mp(heathland, threads=10**30)),
        (ternwick.ArgumentError, "start_year must be a whole number from -9223372036854775808 to "
                     "9223372036854775807, not 9223372036854775808",
         lambda: ternwick.read_mp(heathland, start_year=2**63)),
        (ternwick.ArgumentError, "clean must be None or a whole number from 0 to",
         lambda: ternwick.range_metrics(heathland, clean=10**30)),
        (ternwick.ArgumentError, "proportion must be a number above 0 and at most 1, not None",
         lambda: ternwick.range_metrics(heathland, proportion=None)),
        (ternwick.ArgumentError, "occupied_above must be a finite number, not 1000",
         lambda: ternwick.range_metrics(heathland, occupied_above=10**400)),
        (ternwick.ArgumentError, "embedded null byte", lambda: ternwick.read_mp(heathland + "\0.csv")),
        (ternwick.ArgumentError, "on_error must be", lambda: ternwick.read_mp(heathland, on_error="skip")),
        (ternwick.ArgumentError, "proportion must be above 0",
         lambda: ternwick.range_metrics(heathland, proportion=0)),
        (ternwick.ArgumentError, "proportion must be a number",
         lambda: ternwick.range_metrics(heathland, proportion="0.5")),
        (ternwick.ArgumentError, "axis takes X or Y, not 'Z'", lambda: ternwick.range_metrics(heathland, axis="Z")),
        (ternwick.ArgumentError, "smooth median needs a window",
         lambda: ternwick.range_metrics(heathland, smooth="median:0")),
        (ternwick.ArgumentError, "smooth takes none", lambda: ternwick.range_metrics(heathland, smooth="loess")),
        (ternwick.ArgumentError, "smooth exp needs a weight",
         lambda: ternwick.range_metrics(heathland, smooth="exp:2")),
        (ternwick.ArgumentError, "clean must be None or a whole number from 0", lambda: ternwick.range_metrics(heathland, clean=-1)),
        (ternwick.ArgumentError, "cell_size must be above 0",
         lambda: ternwick.range_metrics(heathland, cell_size=0)),
        (ternwick.ArgumentError, "unit takes m or km",
         lambda: ternwick.range_metrics(heathland, cell_size=1, unit="mi")),
        (ternwick.ArgumentError, "occupied_above needs a finite",
         lambda: ternwick.range_metrics(heathland, occupied_above=float("inf"))),
        (ternwick.ArgumentError, "y_up must be True or False", lambda: ternwick.range_metrics(heathland, y_up=1)),
    ]
    for error, message, call in cases:
        with pytest.raises(error, match=message):
            call()
    assert len(ternwick.read_mp(heathland)) == 750
    # The kinds are the standard ones too, and a damaged model says where.
    assert issubclass(ternwick.FileError, OSError) and issubclass(ternwick.FormatError, ValueError)
    assert issubclass(ternwick.ArgumentError, ValueError)
    with pytest.raises(ternwick.FormatError) as damaged:
        ternwick.read_mp([heathland, str(cut)])
    assert damaged.value.file == str(cut) and damaged.value.line == len(lines) - 3
    assert isinstance(damaged.value, ternwick.Error)


def test_any_path_open_takes_opens_and_pipes_are_refused_at_once(heathland, tmp_path):
    # A name that is not UTF-8 (Latin-1 bytes) reaches Python as bytes or, decoded,
    # as a str with surrogate escapes; both open, and the file column shows the str.
    raw = os.path.join(os.fsencode(tmp_path), b"\xe9tang.mp")
    with open(raw, "wb") as f:
        f.write(open(heathland, "rb").read())
    want = ternwick.range_metrics(heathland)
    for path in (raw, os.fsdecode(raw), tmp_path / os.fsdecode(b"\xe9tang.mp")):
        assert ternwick.range_metrics(path).equals(want)
    frame = ternwick.mp_about([raw, heathland])
    assert list(frame["file"]) == [os.fsdecode(raw), heathland]
    fifo = tmp_path / "pipe.mp"
    os.mkfifo(fifo)
    for call in (lambda: ternwick.read_mp(fifo), lambda: ternwick.read_mp([heathland, fifo])):
        with pytest.raises(ternwick.FileError, match="pipe.mp is not a regular file"):
            call()
    with pytest.warns(ternwick.TernwickWarning, match="not a regular file"):
        assert len(ternwick.read_mp([fifo, heathland], on_error="warn")) == 750
    with pytest.raises(OSError, match="dev/null is not a regular file"):
        ternwick.mp_about(os.devnull)


def test_ctrl_c_stops_a_long_read(heathland):
    script = textwrap.dedent(f"""
        import os, signal, threading, ternwick
        threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT)).start()
        try:
            ternwick.read_mp([{heathland!r}] * 1000000, threads=2)
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", len(ternwick.read_mp({heathland!r})))
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.stdout.strip() == "interrupted 750", done.stderr
