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
        (OSError, "Cannot open model file", lambda: ternwick.read_mp(tmp_path / "none.mp")),
        (OSError, "test_every_error_path0 is not a regular file", lambda: ternwick.read_mp(tmp_path)),
        (ValueError, "No patch list found in .*table.csv", lambda: ternwick.read_mp(table)),
        (ValueError, "cut.mp is cut short", lambda: ternwick.range_metrics(cut)),
        (ValueError, "not an empty list", lambda: ternwick.read_mp([])),
        (ValueError, "a path or a list of paths", lambda: ternwick.read_mp(12)),
        (ValueError, "start_year must be a whole", lambda: ternwick.read_mp(heathland, "1990")),
        (ValueError, "threads must be a whole number from 1 to 4096, not 0",
         lambda: ternwick.read_mp(heathland, threads=0)),
        (ValueError, "threads must be a whole", lambda: ternwick.read_mp(heathland, threads=1.5)),
        (ValueError, "threads must be a whole number from 1 to 4096, not 1000000000000",
         lambda: ternwick.read_mp(heathland, threads=10**30)),
        (ValueError, "start_year must be a whole number from -9223372036854775808 to "
                     "9223372036854775807, not 9223372036854775808",
         lambda: ternwick.read_mp(heathland, start_year=2**63)),
        (ValueError, "clean must be None or a whole number from 0 to",
         lambda: ternwick.range_metrics(heathland, clean=10**30)),
        (ValueError, "proportion must be a number above 0 and at most 1, not None",
         lambda: ternwick.range_metrics(heathland, proportion=None)),
        (ValueError, "occupied_above must be a finite number, not 1000",
         lambda: ternwick.range_metrics(heathland, occupied_above=10**400)),
        (ValueError, "embedded null byte", lambda: ternwick.read_mp(heathland + "\0.csv")),
        (ValueError, "on_error must be", lambda: ternwick.read_mp(heathland, on_error="skip")),
        (ValueError, "proportion must be above 0",
         lambda: ternwick.range_metrics(heathland, proportion=0)),
        (ValueError, "proportion must be a number",
         lambda: ternwick.range_metrics(heathland, proportion="0.5")),
        (ValueError, "axis takes X or Y, not 'Z'", lambda: ternwick.range_metrics(heathland, axis="Z")),
        (ValueError, "smooth median needs a window",
         lambda: ternwick.range_metrics(heathland, smooth="median:0")),
        (ValueError, "smooth takes none", lambda: ternwick.range_metrics(heathland, smooth="loess")),
        (ValueError, "smooth exp needs a weight",
         lambda: ternwick.range_metrics(heathland, smooth="exp:2")),
        (ValueError, "clean must be None or a whole number from 0", lambda: ternwick.range_metrics(heathland, clean=-1)),
        (ValueError, "cell_size must be above 0",
         lambda: ternwick.range_metrics(heathland, cell_size=0)),
        (ValueError, "unit takes m or km",
         lambda: ternwick.range_metrics(heathland, cell_size=1, unit="mi")),
        (ValueError, "occupied_above needs a finite",
         lambda: ternwick.range_metrics(heathland, occupied_above=float("inf"))),
        (ValueError, "y_up must be True or False", lambda: ternwick.range_metrics(heathland, y_up=1)),
    ]
    for error, message, call in cases:
        with pytest.raises(error, match=message):
            call()
    assert len(ternwick.read_mp(heathland)) == 750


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
        with pytest.raises(OSError, match="pipe.mp is not a regular file"):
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
