import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")
LAYOUT = os.path.join(ROOT, "tests", "reader", "layout")


def texts(frame):
    """The frame with its categorical columns as plain texts, None where missing: tables
    whose texts came together in another order compare by their values."""
    frame = frame.copy()
    for column in frame.columns:
        if frame[column].dtype == "category" or frame[column].dtype == object:
            values = frame[column].astype(object)
            frame[column] = values.where(values.notna(), None)
    return frame


@pytest.fixture
def heathland():
    return os.path.join(EXAMPLES, "heathland.mp")


@pytest.fixture
def fenland():
    return os.path.join(EXAMPLES, "fenland-windows.mp")


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """Two models in the modelling program's own layout, from the project's generator."""
    folder = tmp_path_factory.mktemp("generated")
    made = []
    for name, options in (("mixed.mp", ["--patches", "60", "--years", "40", "--names", "mixed"]),
                          ("crlf.mp", ["--patches", "25", "--years", "30", "--crlf",
                                       "--replications", "1"])):
        path = folder / name
        with open(path, "wb") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_mp.py"),
                            "--layout", "--seed", "7", *options], stdout=out, check=True)
        made.append(str(path))
    return made
