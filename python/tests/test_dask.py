"""Many files on a Dask cluster: two local worker processes give the single-process table."""

import time
import warnings

import pandas as pd
import pytest

import ternwick
from conftest import texts

distributed = pytest.importorskip("distributed")
ternwick_dask = pytest.importorskip("ternwick.dask")


def test_a_local_cluster_gives_the_same_table(heathland, fenland, generated, tmp_path):
    files = [heathland, fenland, *generated]
    # The workers' scratch space in the test's own folder, which pytest removes.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None,
                                  local_directory=str(tmp_path)) as cluster, \
            distributed.Client(cluster) as client:
        frame = ternwick_dask.range_metrics(files, start_year=2000, smooth="median:3")
        assert frame.npartitions == len(files)
        table = client.compute(frame).result(timeout=300)
        patches = client.compute(ternwick_dask.read_mp(files)).result(timeout=300)
    expected = ternwick.range_metrics(files, start_year=2000, smooth="median:3")
    pd.testing.assert_frame_equal(texts(table), texts(expected), check_exact=True)
    pd.testing.assert_frame_equal(texts(patches), texts(ternwick.read_mp(files)),
                                  check_exact=True)



def test_slurm_options_cannot_reach_the_job_script(tmp_path):
    for bad in ({"partition": "main --wrap=reboot"}, {"walltime": "1:00; reboot"},
                {"memory": "a lot"}, {"workers": 0}, {"cpus_per_worker": 1.5}):
        with pytest.raises(ValueError):
            ternwick_dask.slurm_client(log_directory=str(tmp_path), **bad)
    # Every word of the worker's command is quoted for the shell.
    job = ternwick_dask._SlurmWorker("tcp://host:1", name="w; reboot",
                                     sbatch=["--output=/tmp/a b/%j.log"], worker=["--nthreads", "1"])
    lines = job._script.splitlines()
    assert lines[1] == "#SBATCH '--output=/tmp/a b/%j.log'"
    assert "--name 'w; reboot' --nthreads 1" in lines[2]


@pytest.fixture(scope="module")
def cluster_client(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dask")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, local_directory=str(folder)) as cluster, \
            distributed.Client(cluster) as client:
        yield client


@pytest.mark.parametrize("table", [name for name, entry in ternwick._CATALOG.items()
                                   if entry["function"] and name != "long-inputs"])
def test_every_table_through_dask_equals_the_in_process_table(cluster_client, generated,
                                                              tmp_path, table):
    """Dtypes and categories included; a file without results is in file's categories in
    both, and its note reaches the user once."""
    import subprocess
    import sys
    from conftest import ROOT
    unrun = str(tmp_path / "unrun.mp")
    with open(unrun, "wb") as out:
        subprocess.run([sys.executable, f"{ROOT}/bench/generate_mp.py", "--layout", "--patches",
                        "4", "--years", "5", "--no-results"], stdout=out, check=True)
    files = [*generated, unrun]
    name = ternwick._CATALOG[table]["function"]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        expected = getattr(ternwick, name)(files)
    local = sorted(str(w.message) for w in caught if issubclass(w.category, ternwick.TernwickNote))
    before = len(cluster_client.get_events("ternwick-note"))
    table_got = cluster_client.compute(getattr(ternwick_dask, name)(files)).result(timeout=300)
    pd.testing.assert_frame_equal(table_got, expected, check_exact=True)
    assert list(table_got["file"].cat.categories) == list(expected["file"].cat.categories)
    # The workers' notes reach the client once each: the in-process call's notes.
    for _ in range(200):
        got = sorted(e[1] for e in cluster_client.get_events("ternwick-note")[before:])
        if len(got) >= len(local):
            break
        time.sleep(0.05)
    assert got == local
    assert len([n for n in local if unrun in n]) == (1 if ternwick._CATALOG[table]["function"]
                                                     not in NO_RESULTS_NEEDED else 0)


# The tables of the inputs, which never note that a file holds no results.
NO_RESULTS_NEEDED = {"mp_patches", "mp_settings", "mp_matrices", "mp_stages",
                     "mp_patch_stages", "mp_matrix_summary", "mp_stable_stages",
                     "mp_elasticities", "mp_status"}
