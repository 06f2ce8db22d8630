"""Range metrics of many model files as a Dask DataFrame, one task per file.

The files are read where the Dask workers run, so a cluster whose workers see the files
(a shared file system) reads them in place. Each task reads one file on one thread.

    from dask.distributed import Client
    client = Client("tcp://scheduler:8786")      # or LocalCluster() on one machine
    frame = ternwick.dask.range_metrics(paths, start_year=2000, smooth="median:3")
    table = frame.compute()                      # a pandas DataFrame

Every table with a function in the package has its Dask form here, by the same name
(``ternwick.dask.mp_about``, ``ternwick.dask.mp_threat``, ...). The result holds what the
in-process call (``ternwick.range_metrics(paths, ...)``) holds: the same columns, led by
``file``, the same rows in the order of the paths, the same index (0 to the number of
rows less one), the same numbers and the same dtypes and categories (Dask unites the
categories of the text columns across the files; ``file`` has every path, a file
without rows too). The notes of the workers (a file saved before it was run) reach the
client once each, as warnings of class ``ternwick.TernwickNote``, as the in-process
call's do.
"""

import asyncio
import logging
import operator
import os
import re
import shlex
import socket
import subprocess
import sys
import threading
import time
import warnings

import dask
import dask.dataframe as dd
import pandas as pd
from dask.dataframe.utils import clear_known_categories
from dask.utils import parse_bytes

try:
    from distributed import Client, Scheduler, SpecCluster
    from distributed.deploy import ProcessInterface
except ImportError:  # only slurm_client needs distributed
    Client = ProcessInterface = object
    Scheduler = SpecCluster = None

import ternwick


_NOTES = "ternwick-note"


def _forward(notes):
    """Notes of a task, as the in-process call gives them: on a distributed worker, as
    events of the topic ``ternwick-note``, which the client turns back into warnings
    (once each); elsewhere (Dask's local schedulers), as warnings right away."""
    if not notes:
        return
    try:
        from distributed import get_worker
        worker = get_worker()
    except (ImportError, ValueError):
        worker = None
    for note in notes:
        if worker is not None:
            worker.log_event(_NOTES, note)
        else:
            warnings.warn(note, ternwick.TernwickNote, stacklevel=2)


def _one(function, path, record, every, kwargs):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", ternwick.TernwickNote)
        frame = function(path, threads=1, **kwargs)
    _forward([str(w.message) for w in caught if issubclass(w.category, ternwick.TernwickNote)])
    for w in caught:
        if not issubclass(w.category, ternwick.TernwickNote):
            warnings.warn_explicit(w.message, w.category, w.filename, w.lineno)
    # Every file is a category, one without rows too, as in the in-process table.
    file = pd.Categorical([path] * len(frame), categories=every)
    if record:
        frame["file"] = file
    else:
        frame.insert(0, "file", file)
    return frame


def _at(frame, start):
    frame.index = pd.RangeIndex(start, start + len(frame))
    return frame


def _listen():
    """Turns the workers' notes back into warnings on this side, once each, when a
    distributed client is in use."""
    try:
        from distributed import get_client
        client = get_client()
    except (ImportError, ValueError):
        return
    if getattr(client, "_ternwick_notes", False):
        return
    client._ternwick_notes = True
    client.subscribe_topic(
        _NOTES, lambda event: warnings.warn(event[1], ternwick.TernwickNote, stacklevel=2))


def _frame(function, table, paths, kwargs):
    paths = [str(p) for p in paths]
    if not paths:
        raise ValueError("paths must hold one or more model files")
    _listen()
    record = ternwick._CATALOG[table]["record"]
    every = list(dict.fromkeys(paths))
    read = [dask.delayed(_one)(function, p, record, every, kwargs) for p in paths]
    # Each file's rows are numbered on from the rows of the files before it: a chain of
    # small sums, so that only row counts travel between the workers.
    starts = [0]
    for part in read[:-1]:
        starts.append(dask.delayed(operator.add)(starts[-1], dask.delayed(len)(part)))
    parts = [dask.delayed(_at)(part, start) for part, start in zip(read, starts)]
    # The texts of each file differ, so the meta's categories are left unknown; the
    # categories of a fixed set (the red-list categories) stay known.
    settings = {k: v for k, v in kwargs.items() if k not in ("on_error", "inputs")}
    meta = ternwick._empty(table, with_file=True, **settings)
    meta["file"] = pd.Series(pd.Categorical([], categories=every))
    fixed = ["file"] + [name for name, (kind, *_rest) in ternwick._declared(table).items()
                        if kind == "category"]
    meta = clear_known_categories(meta, cols=[c for c in meta.columns
                                              if c not in fixed and meta[c].dtype == "category"])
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


def _made(table, name):
    """The Dask form of a table's function: one task per path."""
    def function(paths, **kwargs):
        return _frame(getattr(ternwick, name), table, paths, kwargs)
    function.__name__ = function.__qualname__ = name
    function.__doc__ = (":func:`ternwick.%s` of each path as one task; a Dask DataFrame. "
                        "Takes its keyword arguments (but ``threads``)." % name)
    function.__module__ = __name__
    return function


# Every other table of the catalog with a function has its Dask form here.
for _table, _entry in ternwick._CATALOG.items():
    _name = _entry["function"]
    if _name and _name not in globals():
        globals()[_name] = _made(_table, _name)


# --- Workers as Slurm jobs ------------------------------------------------------------

_SLURM_NAME = re.compile(r"^[A-Za-z0-9_.-]+$")
_SLURM_TIME = re.compile(r"^\d+(-\d+)?(:\d+){0,2}$")
_ENDED = ("BOOT_FAIL", "CANCELLED", "COMPLETED", "DEADLINE", "FAILED", "NODE_FAIL",
          "OUT_OF_MEMORY", "PREEMPTED", "TIMEOUT")


def _slurm(*command, stdin=None):
    """Runs a Slurm command; its output, or a RuntimeError with its message."""
    try:
        done = subprocess.run(command, input=stdin, capture_output=True, text=True,
                              timeout=120)
    except FileNotFoundError:
        raise RuntimeError("%s is not installed: slurm_client needs Slurm's commands"
                           % command[0]) from None
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command[:2]),
                                              (done.stderr or done.stdout).strip()))
    return done.stdout


def _job_states(job_ids):
    """The Slurm state of each job still known to squeue; ended jobs may be missing."""
    if not job_ids:
        return {}
    out = _slurm("squeue", "--noheader", "--states=all", "--format=%i %T",
                 "--jobs=" + ",".join(job_ids))
    return dict(line.split(None, 1) for line in out.splitlines() if line.strip())


def _has_ended(states, job_id):
    """Whether `job_id` has ended by `states` (_job_states): an end state, or gone."""
    return job_id not in states or states[job_id].split()[0] in _ENDED


class _SlurmWorker(ProcessInterface):
    """One Dask worker as one Slurm job: submitted by sbatch, cancelled by scancel."""

    def __init__(self, scheduler=None, name=None, sbatch=(), worker=()):
        super().__init__(scheduler=scheduler, name=name)
        self.name = name
        self.job_id = None
        self.failure = None  # sbatch's refusal, raised by slurm_client
        # Every word quoted: nothing of the options can become a command.
        command = [sys.executable, "-m", "distributed.cli.dask_worker", scheduler,
                   "--name", str(name), *worker]
        self._script = "#!/bin/sh\n%s\nexec %s\n" % (
            "\n".join("#SBATCH " + shlex.quote(o) for o in sbatch),
            " ".join(shlex.quote(w) for w in command))

    async def start(self):
        try:
            out = await asyncio.get_running_loop().run_in_executor(
                None, lambda: _slurm("sbatch", "--parsable", stdin=self._script))
            self.job_id = out.strip().split(";")[0]
        except RuntimeError as failure:
            self.failure = failure
        await super().start()

    async def close(self):
        if self.job_id is not None:
            job, self.job_id = self.job_id, None
            await asyncio.get_running_loop().run_in_executor(
                None, lambda: subprocess.run(["scancel", job], capture_output=True))
        await super().close()


class SlurmClient(Client):
    """A ``distributed.Client`` whose workers are Slurm jobs (see :func:`slurm_client`).

    ``job_ids`` lists the workers' Slurm jobs; closing the client cancels them.
    """

    def __init__(self, cluster, logs, **kwargs):
        self._slurm_cluster = cluster
        self._slurm_logs = logs
        self._watching = threading.Event()
        super().__init__(cluster, **kwargs)

    @property
    def job_ids(self):
        return [w.job_id for w in self._slurm_cluster.workers.values() if w.job_id]

    def _wait_for(self, count, timeout):
        """Waits until `count` workers are connected; a job that ends first is an error."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while len(self.scheduler_info()["workers"]) < count:
            states = _job_states(self.job_ids)
            for worker in self._slurm_cluster.workers.values():
                if _has_ended(states, worker.job_id):
                    raise RuntimeError(
                        "Slurm job %s (Dask worker %s) ended (%s) before its worker "
                        "connected; its log is in %s" % (
                            worker.job_id, worker.name,
                            states.get(worker.job_id, "no longer queued"), self._slurm_logs))
            if deadline is not None and time.monotonic() > deadline:
                raise TimeoutError("%d of %d Dask workers connected within %s s; the "
                                   "Slurm jobs are %s" % (
                                       len(self.scheduler_info()["workers"]), count,
                                       timeout, states))
            time.sleep(0.5)

    def _watch(self, every):
        """Warns of each worker job that ends while the client is open; when none is
        left, closes the client, so that waiting computations fail instead of hanging."""
        reported = set()
        while not self._watching.wait(every):
            try:
                jobs = self.job_ids
                states = _job_states(jobs)
            except Exception:  # a passing failure of squeue: ask again later
                continue
            ended = [j for j in jobs if _has_ended(states, j)]
            for job in ended:
                if job not in reported:
                    reported.add(job)
                    warnings.warn("Slurm job %s, a Dask worker of this client, ended (%s)"
                                  % (job, states.get(job, "no longer queued")),
                                  ternwick.TernwickWarning)
            if jobs and len(ended) == len(jobs):
                warnings.warn("Every Slurm job of this client has ended: the client closes",
                              ternwick.TernwickWarning)
                self._watching.set()
                self.close()
                return

    def close(self, *args, **kwargs):
        self._watching.set()
        try:
            return super().close(*args, **kwargs)
        finally:
            self._slurm_cluster.close()


def slurm_client(workers=2, cpus_per_worker=1, memory=None, walltime=None, partition=None,
                 *, timeout=None, log_directory="dask-worker-logs", watch_seconds=5):
    """A Dask client whose workers run as Slurm jobs, one job a worker.

    Starts a Dask scheduler in this process, submits each worker with ``sbatch`` (on the
    Python that runs this, so the workers import the same ternwick), waits until every
    worker is connected and returns a :class:`SlurmClient`. Closing the client (or
    leaving its ``with`` block) cancels the jobs.

    ``memory`` is a job's memory (``"4GB"``, or a whole number of MB; Slurm's default
    when ``None``), ``walltime`` its time limit in Slurm's form (``"2:00:00"``, or
    minutes), ``partition`` a partition's name. A job that ends before its worker
    connects is a ``RuntimeError`` naming it; ``timeout`` (seconds, ``None``: as long
    as the jobs wait in the queue) bounds the wait. Each worker's output goes to
    ``log_directory`` (created; relative to the current folder, which the cluster's
    nodes must see). While the client is open, a worker job that ends is a
    ``ternwick.TernwickWarning``; when every job has ended, the client closes, so that
    computations fail rather than wait for workers that will not come.
    """
    if SpecCluster is None:
        raise ImportError("slurm_client needs the distributed package")
    if not isinstance(workers, int) or workers < 1:
        raise ValueError("workers must be a whole number of 1 or more")
    if not isinstance(cpus_per_worker, int) or cpus_per_worker < 1:
        raise ValueError("cpus_per_worker must be a whole number of 1 or more")
    options = ["--job-name=ternwick-dask", "--ntasks=1", "--cpus-per-task=%d" % cpus_per_worker]
    worker_memory = "0"
    if memory is not None:
        megabytes = memory if isinstance(memory, int) else parse_bytes(str(memory)) // 2**20
        if not isinstance(megabytes, int) or megabytes < 1:
            raise ValueError("memory must be a size such as '4GB' or a whole number of MB")
        options.append("--mem=%d" % megabytes)
        worker_memory = "%dMiB" % megabytes
    if walltime is not None:
        if not _SLURM_TIME.match(str(walltime)):
            raise ValueError("walltime must be minutes or Slurm's [D-]HH:MM:SS, not %r"
                             % (walltime,))
        options.append("--time=%s" % walltime)
    if partition is not None:
        if not _SLURM_NAME.match(str(partition)):
            raise ValueError("partition must be a plain name, not %r" % (partition,))
        options.append("--partition=%s" % partition)
    logs = os.path.abspath(log_directory)
    os.makedirs(logs, exist_ok=True)
    options.append("--output=%s" % os.path.join(logs, "dask-worker-%j.log"))
    worker = ["--nthreads", str(cpus_per_worker), "--nworkers", "1", "--memory-limit",
              worker_memory, "--no-nanny", "--no-dashboard", "--death-timeout", "120"]
    cluster = SpecCluster(
        scheduler={"cls": Scheduler, "options": {"dashboard_address": None,
                                                 "host": socket.gethostname()}},
        workers={"slurm-%d" % i: {"cls": _SlurmWorker,
                                  "options": {"sbatch": options, "worker": worker}}
                 for i in range(workers)},
        name="ternwick-slurm", silence_logs=logging.WARNING)
    try:
        client = SlurmClient(cluster, logs)
    except BaseException:
        cluster.close()
        raise
    try:
        for worker in cluster.workers.values():
            if worker.failure is not None:
                raise worker.failure
        client._wait_for(workers, timeout)
    except BaseException:
        client.close()
        raise
    threading.Thread(target=client._watch, args=(watch_seconds,), daemon=True).start()
    return client
