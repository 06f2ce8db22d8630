#!/usr/bin/env python3
"""Checks that the writers never leave damage behind: no writer replaces a model unless
asked, nor the model it reads; a study written to a full disk
fails cleanly (an error, no file, no crash at exit) in the command line, R and Python;
INT, TERM and HUP during TernwickEdit and TernwickRange --netcdf leave no temporary file;
the R and Python writers refuse to replace a model file unless asked, and Ctrl-C in
them leaves a whole file or none, and says which.

    check_writers.py cli TernwickRange TernwickEdit SOURCE_DIR
    check_writers.py packages R_LIBRARY PYTHON_LIBRARY PYTHON SOURCE_DIR

The full disk is a small tmpfs, mounted when running as root; elsewhere that part is
skipped with the reason (the packages mode then exits 77: skipped).
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(args, **kwargs):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


@contextlib.contextmanager
def small_disk(work, size="64k"):
    """A tmpfs of `size` in `work`, or None (with the reason printed) where none mounts."""
    folder = os.path.join(work, "full")
    os.mkdir(folder)
    if os.geteuid() != 0 or shutil.which("mount") is None:
        print("skipped: the full disk needs root to mount a small tmpfs")
        yield None
        return
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        print("skipped: a small tmpfs does not mount here: " + done.stderr.decode().strip())
        yield None
        return
    try:
        yield folder
    finally:
        subprocess.run(["umount", folder])


def copies(work, model, count):
    paths = []
    for k in range(count):
        path = os.path.join(work, "copy%d.mp" % k)
        shutil.copyfile(model, path)
        paths.append(path)
    return paths


def left_in(folder):
    return sorted(os.listdir(folder))


def check_full_disk_cli(work, ternwick_range, model):
    with small_disk(work) as disk:
        if disk is None:
            return
        files = copies(work, model, 6)
        status, _, err = run([ternwick_range, "--netcdf", os.path.join(disk, "s.nc"),
                              "--start-year", "2000"] + files)
        if status != 1 or "Cannot write study" not in err:
            fail("--netcdf on a full disk: status %d (want 1, no crash): %s" % (status, err))
        if left_in(disk):
            fail("--netcdf on a full disk left %s" % left_in(disk))


def wait_for_temporary(folder, process, seconds=60):
    """Whether a temporary file appeared in `folder` while `process` runs."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and process.poll() is None:
        if any(name.startswith(".ternwick-") for name in os.listdir(folder)):
            return True
        time.sleep(0.002)
    return False


def check_signals(work, ternwick_range, ternwick_edit, source):
    big = os.path.join(work, "big.mp")
    with open(big, "wb") as f:
        subprocess.run([sys.executable, os.path.join(source, "bench", "generate_mp.py"),
                        "--layout", "--patches", "1200", "--years", "400"], stdout=f, check=True)
    studies = copies(work, os.path.join(source, "examples", "marsh-run.mp"), 400)
    for name, number in (("INT", signal.SIGINT), ("TERM", signal.SIGTERM),
                         ("HUP", signal.SIGHUP)):
        for writer in ("edit", "netcdf"):
            out_dir = os.path.join(work, "%s-%s" % (writer, name))
            os.mkdir(out_dir)
            if writer == "edit":
                args = [ternwick_edit, "--set", "rmax[*]=2", big, "-o",
                        os.path.join(out_dir, "out.mp")]
            else:
                args = [ternwick_range, "--netcdf", os.path.join(out_dir, "out.nc"),
                        "--start-year", "1", "--jobs", "1"] + studies
            process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if not wait_for_temporary(out_dir, process):
                process.wait()
                fail("%s: no temporary file was seen to interrupt (status %d)"
                     % (writer, process.returncode))
                continue
            process.send_signal(number)
            process.wait()
            if process.returncode != -number:
                fail("%s after %s: status %d, not ended by the signal"
                     % (writer, name, process.returncode))
            if left_in(out_dir):
                fail("%s after %s left %s" % (writer, name, left_in(out_dir)))


def check_guard_cli(work, ternwick_range, ternwick_edit, model):
    """Every writer of the tools refuses to replace another model unless asked, and never
    the model it reads."""
    run2 = os.path.join(work, "run2.mp")
    with open(model, "rb") as f:
        original = f.read()
    writers = {
        "--svg": [ternwick_range, "--svg", run2, model, "2000"],
        "--html": [ternwick_range, "--html", run2, model, "2000"],
        "--netcdf": [ternwick_range, "--netcdf", run2, "--start-year", "2000", model],
        "TernwickEdit -o": [ternwick_edit, "--set", "rmax[*]=2", model, "-o", run2],
    }
    for name, args in writers.items():
        shutil.copyfile(model, run2)
        status, _, err = run(args)
        with open(run2, "rb") as f:
            kept = f.read() == original
        if status != 1 or not kept or "holds a model file" not in err:
            fail("%s over another model: status %d, kept %s: %s" % (name, status, kept, err))
        status, _, err = run(args + ["--overwrite"])
        if status != 0:
            fail("%s --overwrite: status %d: %s" % (name, status, err))
    # A file named like an option follows "--".
    dashed = os.path.join(work, "-x.mp")
    shutil.copyfile(model, dashed)
    before = os.getcwd()
    os.chdir(work)
    status, _, err = run([ternwick_edit, "--set", "rmax[1]=2", "-o", "dashed-out.mp", "--",
                          "-x.mp"])
    if status != 0:
        fail("TernwickEdit -- -x.mp: status %d: %s" % (status, err))
    # A design saved by Excel as "CSV UTF-8"; a design that does not exist.
    with open("bom.csv", "wb") as f:
        f.write(b"\xef\xbb\xbffile,rmax[1]\r\nbom-row.mp,2\r\n")
    status, _, err = run([ternwick_edit, "--design", "bom.csv", "--out-dir", "bom", model])
    if status != 0 or not os.path.exists(os.path.join("bom", "bom-row.mp")):
        fail("a design with a byte order mark: status %d: %s" % (status, err))
    status, _, err = run([ternwick_edit, "--design", "nosuch.csv", "--out-dir", "bom", model])
    if status != 1 or "Cannot open design nosuch.csv" not in err:
        fail("a missing design: status %d: %s" % (status, err))
    os.chdir(before)


def check_cli(ternwick_range, ternwick_edit, source):
    model = os.path.join(source, "examples", "marsh-run.mp")
    with tempfile.TemporaryDirectory() as work:
        check_guard_cli(work, ternwick_range, ternwick_edit, model)
        check_full_disk_cli(work, ternwick_range, model)
        check_signals(work, ternwick_range, ternwick_edit, source)


R_SCRIPT = r"""
library(ternwick, lib.loc = "%(rlib)s")
files <- c(%(files)s)
caught <- tryCatch({ mp_netcdf(files, "%(disk)s/s.nc", 2000); "written" },
                   error = function(e) conditionMessage(e))
if (!grepl("Cannot write study", caught)) stop("the full disk was not reported: ", caught)
mp_netcdf(files, "%(work)s/second.nc", 2000)
model <- "%(model)s"
copy <- "%(work)s/copy-r.mp"
file.copy(model, copy)
refused <- tryCatch({ mp_picture(model, 2000, svg = copy); "written" },
                    error = function(e) conditionMessage(e))
if (!grepl("holds a model file", refused)) stop("a picture replaced a model: ", refused)
refused <- tryCatch({ mp_edit(model, copy, "rmax[*]=2"); "written" },
                    error = function(e) conditionMessage(e))
if (!grepl("holds a model file", refused)) stop("an edit replaced a model: ", refused)
refused <- tryCatch({ mp_netcdf(model, copy, 2000); "written" },
                    error = function(e) conditionMessage(e))
if (!grepl("holds a model file", refused)) stop("a study replaced a model: ", refused)
mp_edit(model, copy, "rmax[*]=2", overwrite = TRUE)
cat("done\n")
"""

PYTHON_SCRIPT = r"""
import shutil, sys
sys.path.insert(0, %(pylib)r)
import ternwick
files = %(files)r
try:
    ternwick.to_netcdf(files, %(disk)r + "/s.nc", 2000)
    raise SystemExit("the full disk was not reported")
except ternwick.FileError as e:
    assert "Cannot write study" in str(e), e
ternwick.to_netcdf(files, %(work)r + "/second.nc", 2000)
model = %(model)r
copy = %(work)r + "/copy-py.mp"
shutil.copyfile(model, copy)
for write in (lambda: ternwick.picture(model, 2000, svg=copy),
              lambda: ternwick.mp_edit(model, copy, "rmax[*]=2"),
              lambda: ternwick.to_netcdf(model, copy, 2000)):
    try:
        write()
        raise SystemExit("a model was replaced")
    except ternwick.FileError as e:
        assert "holds a model file" in str(e), e
ternwick.mp_edit(model, copy, "rmax[*]=2", overwrite=True)
print("done")
"""


INTERRUPTED_R = r"""
library(ternwick, lib.loc = "%(rlib)s")
outcome <- tryCatch({ mp_edit("%(big)s", "%(out)s", "rmax[*]=2"); "finished" },
                    interrupt = function(e) "interrupted")
cat(outcome, "\n")
"""

INTERRUPTED_PYTHON = r"""
import sys
sys.path.insert(0, %(pylib)r)
import ternwick
try:
    ternwick.mp_edit(%(big)r, %(out)r, "rmax[*]=2")
    print("finished")
except KeyboardInterrupt as stop:
    print("interrupted:", stop)
"""


def check_interrupts(work, rlib, pylib, python, source):
    """Ctrl-C in R and Python during mp_edit: nothing is left but a whole file or none,
    and the session says which."""
    big = os.path.join(work, "big.mp")
    with open(big, "wb") as f:
        subprocess.run([sys.executable, os.path.join(source, "bench", "generate_mp.py"),
                        "--layout", "--patches", "1200", "--years", "400"], stdout=f, check=True)
    for face, script in (("R", INTERRUPTED_R), ("Python", INTERRUPTED_PYTHON)):
        folder = os.path.join(work, "interrupted-" + face)
        os.mkdir(folder)
        out = os.path.join(folder, "out.mp")
        values = {"rlib": rlib, "pylib": pylib, "big": big, "out": out}
        args = (["Rscript", "-e", script % values] if face == "R"
                else [python, "-c", script % values])
        process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if not wait_for_temporary(folder, process):
            process.wait()
            fail("%s: no temporary file was seen to interrupt" % face)
            continue
        process.send_signal(signal.SIGINT)
        said, err = (text.decode("utf-8", "replace") for text in process.communicate())
        said += err
        left = left_in(folder)
        if any(name.startswith(".ternwick-") for name in left):
            fail("%s: an interrupt left %s" % (face, left))
        if "interrupted" not in said:
            fail("%s: the interrupt did not reach the session: %s" % (face, said))
        elif "nothing was written" in said:
            if left:
                fail("%s: said nothing was written, but left %s" % (face, left))
        elif "written whole" in said:
            if left != ["out.mp"]:
                fail("%s: said the file was written, but left %s" % (face, left))
        else:
            fail("%s: the interrupt did not say whether the file was written: %s" % (face, said))


def check_packages(rlib, pylib, python, source):
    model = os.path.join(source, "examples", "marsh-run.mp")
    with tempfile.TemporaryDirectory() as work:
        with small_disk(work) as disk:
            if disk is None:
                sys.exit(77)
            files = copies(work, model, 6)
            values = {"rlib": rlib, "pylib": pylib, "disk": disk, "work": work, "model": model,
                      "files": files}
            r_values = dict(values, files=", ".join('"%s"' % f for f in files))
            env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
            for face, args in (("R", ["Rscript", "-e", R_SCRIPT % r_values]),
                               ("Python", [python, "-c", PYTHON_SCRIPT % values])):
                status, out, err = run(args, env=env)
                # An HDF5 file left open crashes the interpreter at exit (status 139 or a
                # signal), after the script's own work is done.
                if status != 0 or "done" not in out:
                    fail("%s: status %d: %s%s" % (face, status, out, err))
                if left_in(disk):
                    fail("%s left %s on the full disk" % (face, left_in(disk)))
        check_interrupts(work, rlib, pylib, python, source)


if __name__ == "__main__":
    if sys.argv[1] == "cli":
        check_cli(*(os.path.abspath(a) for a in sys.argv[2:5]))
    else:
        check_packages(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4],
                       os.path.abspath(sys.argv[5]))
    if failures:
        sys.exit("%d failure(s)" % len(failures))
    print("all writers left nothing behind")
