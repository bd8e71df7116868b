"""Builds the extension tarvelon._tarvelon with the project's own CMake build, for the
Python that runs this (Debian's /usr/bin/python3):

    /usr/bin/python3 -m pip install --no-build-isolation .
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        tree = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(tree), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DTARVELON_BUILD_TESTS=OFF",
            "-DTARVELON_BUILD_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")
        subprocess.run(["cmake", "--build", str(tree), "--target", "_tarvelon", "-j", jobs],
                       check=True)
        built = next((tree / "python" / "tarvelon").glob("_tarvelon*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        # The PDF renderer goes beside the extension, where the library looks for it.
        renderer = target.parent / "tarvelon-pdf"
        shutil.copyfile(built.parent / "tarvelon-pdf", renderer)
        renderer.chmod(0o755)


setup(
    packages=["tarvelon"],
    package_dir={"": "python"},
    package_data={"tarvelon": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("tarvelon._tarvelon", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside, not inside, the CMake build tree build/.
    options={"build": {"build_base": "build-python"}},
)
