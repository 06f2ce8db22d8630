"""Many files on a Dask cluster: two local worker processes give the single-process table."""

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
