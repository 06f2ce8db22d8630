"""Builds the ternwick Python package from this checkout's C++ sources with pybind11.

    pip install --no-build-isolation ./python

Only Debian's setuptools and pybind11 are needed (python3-setuptools, python3-pybind11);
nothing is downloaded.
"""

import glob
import os
import re

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
if not os.path.exists(os.path.join(root, "reader", "TMPParser.cpp")):
    raise SystemExit("ternwick: build from a Ternwick checkout (its C++ sources are in ..)")

# The library's layers, whole, as the C++ library is built from them.
with open(os.path.join(root, "cmake", "TernwickLayers.txt")) as f:
    layers = [line.strip() for line in f if line[:1].isalpha()]
sources = [os.path.join(here, "src", "ternwick_py.cpp")]
# The version is the project's, as CMakeLists.txt gives it: the one place it is written.
with open(os.path.join(root, "CMakeLists.txt")) as f:
    version = re.search(r"project\(Ternwick VERSION ([0-9.]+)", f.read()).group(1)
for layer in layers:
    sources += sorted(glob.glob(os.path.join(root, layer, "*.cpp")))

# NetCDF studies (to_netcdf) when the NetCDF library is installed (Debian: libnetcdf-dev),
# found by its nc-config; without it the package builds and to_netcdf says so.
macros = [("TERNWICK_VERSION", '"%s"' % version)]
compile_args, link_args = [], []
try:
    import subprocess
    cflags = subprocess.run(["nc-config", "--cflags"], capture_output=True, text=True,
                            check=True).stdout.split()
    libs = subprocess.run(["nc-config", "--libs"], capture_output=True, text=True,
                          check=True).stdout.split()
    macros.append(("TERNWICK_HAVE_NETCDF", "1"))
    compile_args, link_args = cflags, libs
    # With HDF5 and zlib, the reading threads compress the populations' chunks.
    try:
        hdf5 = subprocess.run(["pkg-config", "--cflags", "--libs", "hdf5", "zlib"],
                              capture_output=True, text=True, check=True).stdout.split()
        macros.append(("TERNWICK_HAVE_HDF5_CHUNKS", "1"))
        compile_args += [a for a in hdf5 if a.startswith("-I")]
        link_args += [a for a in hdf5 if not a.startswith("-I")]
    except (OSError, subprocess.CalledProcessError):
        pass
except (OSError, subprocess.CalledProcessError):
    print("ternwick: nc-config not found: the package is built without NetCDF support")

setup(
    name="ternwick",
    version=version,
    description="Metapopulation model files and range metrics as pandas DataFrames",
    packages=["ternwick"],
    ext_modules=[Pybind11Extension("ternwick._ternwick", sources, include_dirs=[root],
                                   cxx_std=17, define_macros=macros,
                                   extra_compile_args=compile_args,
                                   extra_link_args=link_args)],
    cmdclass={"build_ext": build_ext},
    install_requires=["numpy", "pandas"],
    extras_require={"dask": ["dask", "distributed"]},
    python_requires=">=3.9",
    zip_safe=False,
)
