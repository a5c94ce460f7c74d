"""Builds the extension module kalven._kalven with CMake for pip and
python -m build (pyproject.toml describes the package).

The preset "python" (CMakePresets.json) configures the extension with the
engine linked into it, for the interpreter that runs this build, in a folder
below setuptools' build folder (build-python/); the module is then copied
where setuptools packs it. The version is the project's, from
CMakeLists.txt.
"""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(kalven VERSION ([0-9.]+)", text)
    if found is None:
        raise RuntimeError("no project(kalven VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """build_ext that builds the CMake target kalven_python."""

    def build_extension(self, ext: Extension) -> None:
        folder = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "--preset", "python", "-B", str(folder),
                        "-DPython3_EXECUTABLE=" + sys.executable],
                       cwd=ROOT, check=True)
        subprocess.run(["cmake", "--build", str(folder),
                        "--target", "kalven_python"], check=True)
        name = pathlib.Path(self.get_ext_filename(ext.name)).name
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(folder / "python" / "kalven" / name, target)


setup(
    version=project_version(),
    ext_modules=[Extension("kalven._kalven", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python"}},
)
