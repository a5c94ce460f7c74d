"""Run by installed_test.cmake with PYTHONPATH alone set: the package and
the library it loads come from the prefix given as the argument."""

import ast
import os
import pathlib
import sys

prefix = pathlib.Path(sys.argv[1]).resolve()

import kalven  # noqa: E402

package = pathlib.Path(kalven.__file__).resolve().parent
assert prefix in package.parents, package
for name in ("__init__.py", "_values.py", "_frames.py", "_sheets.py",
             "dask.py", "_kalven.pyi", "py.typed"):
    assert (package / name).is_file(), name
assert pathlib.Path(kalven._kalven.__file__).resolve().parent == package
ast.parse((package / "_kalven.pyi").read_text(encoding="utf-8"))

with open("/proc/self/maps") as maps:
    libraries = {pathlib.Path(line.split()[-1]).resolve()
                 for line in maps if "libkalven.so" in line}
assert len(libraries) == 1 and prefix in next(iter(libraries)).parents, \
    libraries

with kalven.Engine() as e:
    assert e.calc("+10/4") == 2.5
    assert e.calc_many(['+"é"', "+1+"], threads=2)[0] == "É"
    assert e.compile("+A1*2").evaluate(at="A3", cells={"A3": 4}) == 8.0
sheet = kalven.Sheet()
sheet["A1"] = "+2*3"
assert sheet["A1"] == 6.0
try:
    import dask  # noqa: F401
except ImportError:
    pass
else:
    import kalven.dask  # noqa: F401
assert "PYTHONPATH" in os.environ and "LD_LIBRARY_PATH" not in os.environ
print("kalven", kalven.__version__, "from", package)
