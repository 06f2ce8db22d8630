"""Dask workers as Slurm jobs (ternwick.dask.slurm_client) against one process reading
the same files. TERNWICK_CLUSTER_FILES names the folder of the files; SLURM_CONF the
running cluster; python/tests must be on the path."""

import glob
import os
import subprocess
import time

import pandas as pd
import pytest

import ternwick
import ternwick.dask
from conftest import texts  # the Python package's own test helpers

FOLDER = os.environ["TERNWICK_CLUSTER_FILES"]
FILES = sorted(glob.glob(os.path.join(FOLDER, "run*.mp")))
DAMAGED = os.path.join(FOLDER, "damaged.mp")


def wait_until(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "waited %d s in vain" % seconds
        time.sleep(0.2)


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    logs = tmp_path_factory.mktemp("worker-logs")
    started = time.monotonic()
    with ternwick.dask.slurm_client(workers=2, cpus_per_worker=1, memory="1GB",
                                    walltime="10:00", timeout=120, log_directory=str(logs),
                                    watch_seconds=1) as c:
        print("figures: two Dask workers as Slurm jobs connected in %.1f s"
              % (time.monotonic() - started))
        yield c


def test_slurm_workers_give_the_single_process_table(client):
    assert len(FILES) == 20
    jobs = client.job_ids
    assert len(jobs) == 2
    started = time.monotonic()
    table = client.compute(ternwick.dask.range_metrics(FILES)).result(timeout=300)
    print("figures: 20 files on the two workers in %.2f s" % (time.monotonic() - started))
    pd.testing.assert_frame_equal(texts(table), texts(ternwick.range_metrics(FILES)),
                                  check_exact=True)
    # Every worker is one of this client's Slurm jobs.
    assert sorted(client.run(lambda: os.environ.get("SLURM_JOB_ID")).values()) == sorted(jobs)


def test_a_damaged_file_fails_as_it_does_locally(client):
    with pytest.raises(ternwick.Error) as local:
        ternwick.range_metrics(DAMAGED)
    with pytest.raises(ternwick.Error) as remote:
        client.compute(ternwick.dask.range_metrics([FILES[0], DAMAGED])).result(timeout=300)
    assert type(remote.value) is type(local.value)
    assert str(remote.value) == str(local.value)


def test_killed_jobs_are_reported_never_an_empty_table(client):
    first, second = client.job_ids
    with pytest.warns(ternwick.TernwickWarning, match="Slurm job %s" % first):
        subprocess.run(["scancel", first], check=True)
        wait_until(lambda: len(client.scheduler_info()["workers"]) == 1)
        time.sleep(3)  # the watch asks squeue every second
    # The other worker takes every file.
    table = client.compute(ternwick.dask.range_metrics(FILES)).result(timeout=300)
    pd.testing.assert_frame_equal(texts(table), texts(ternwick.range_metrics(FILES)),
                                  check_exact=True)
    # With no worker left the client closes: a computation fails instead of waiting.
    with pytest.warns(ternwick.TernwickWarning, match="client closes"):
        subprocess.run(["scancel", second], check=True)
        wait_until(lambda: client.status == "closed")
    with pytest.raises(Exception):
        client.compute(ternwick.dask.range_metrics(FILES)).result(timeout=60)
