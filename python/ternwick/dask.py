"""Range metrics of many model files as a Dask DataFrame, one task per file.

The files are read where the Dask workers run, so a cluster whose workers see the files
(a shared file system) reads them in place. Each task reads one file on one thread.

    from dask.distributed import Client
    client = Client("tcp://scheduler:8786")      # or LocalCluster() on one machine
    frame = ternwick.dask.range_metrics(paths, start_year=2000, smooth="median:3")
    table = frame.compute()                      # a pandas DataFrame

The result holds what ``ternwick.range_metrics(paths, ...)`` holds: the same columns,
led by ``file``, the same rows in the order of the paths, the same index (0 to the
number of rows less one) and the same numbers; the text columns are categoricals whose
categories Dask unites across the files.
"""

import operator

import dask
import dask.dataframe as dd
import pandas as pd
from dask.dataframe.utils import clear_known_categories

import ternwick


def _one(function, path, kwargs):
    frame = function(path, threads=1, **kwargs)
    frame.insert(0, "file", pd.Categorical([path] * len(frame)))
    return frame


def _at(frame, start):
    frame.index = pd.RangeIndex(start, start + len(frame))
    return frame


def _frame(function, table, paths, kwargs):
    paths = [str(p) for p in paths]
    if not paths:
        raise ValueError("paths must hold one or more model files")
    read = [dask.delayed(_one)(function, p, kwargs) for p in paths]
    # Each file's rows are numbered on from the rows of the files before it: a chain of
    # small sums, so that only row counts travel between the workers.
    starts = [0]
    for part in read[:-1]:
        starts.append(dask.delayed(operator.add)(starts[-1], dask.delayed(len)(part)))
    parts = [dask.delayed(_at)(part, start) for part, start in zip(read, starts)]
    # The texts of each file differ, so the meta's categories are left unknown.
    settings = {k: v for k, v in kwargs.items() if k not in ("on_error", "inputs")}
    meta = clear_known_categories(ternwick._empty(table, with_file=True, **settings))
    return dd.from_delayed(parts, meta=meta, verify_meta=True)


def range_metrics(paths, **kwargs):
    """:func:`ternwick.range_metrics` of each path as one task; a Dask DataFrame.

    Takes the keyword arguments of :func:`ternwick.range_metrics` (but ``threads``).
    """
    return _frame(ternwick.range_metrics, "metrics", paths, kwargs)


def read_mp(paths, **kwargs):
    """:func:`ternwick.read_mp` of each path as one task; a Dask DataFrame."""
    return _frame(ternwick.read_mp, "long-inputs" if kwargs.get("inputs") else "long", paths,
                  kwargs)
