"""KALVEN, the Vireo Spreadsheet Cell Engine, for Python.

    >>> import kalven
    >>> e = kalven.Engine()
    >>> e.calc("+10/4")
    2.5
    >>> e.calc('+"ab"&"c"')
    'ABC'
    >>> e.calc("@NA")
    kalven.NA
    >>> e.text("@PMT(1000,0.01,12)")
    '88.848788678'
    >>> e.calc("@SUM(A1..B2)*C1", cells={"A1": 5, "b2": 2.5, "C1": 2})
    15.0

Engine.calc gives a float, a str, kalven.NA or kalven.ERR; Engine.text the
engine's result text; Engine.calc_many many formulas at once, on native
threads; kalven.functions() the @functions the engine knows. Cell and range
references read the cells an Engine or a call is given: a mapping of names
to values or a callable (column, row) -> value. A text that does
not compile raises kalven.CompileError (a ValueError with .offset, .reason and
.formula); any other failure of the engine kalven.EngineError (a RuntimeError
with .code and .text). kalven.dask maps calc_many over Dask collections.
Engine.compile gives a kalven.Formula, compiled once and run at any cell
(evaluate), once for every record of NumPy columns on threads
(evaluate_rows) or for every row of a pandas DataFrame
(kalven.evaluate_frame, and kalven.dask.evaluate_frame partition by
partition). kalven.Sheet holds cells of numbers, strings and formulas,
recalculated in dependency order, with range names and CSV files.
Engine() has the built-in settings whatever the user's profile holds
(Engine(profile="user") takes the profile's); the engine's messages are
records of the logging logger "kalven", never lines on standard error.
"""

import textwrap
from typing import List

from ._messages import logger as _logger  # before the extension
from ._values import ERR, NA, CompileError, EngineError, Function, Special
from ._values import CellValue, Kind, Reference, Rows, Value
from ._kalven import Engine, Formula, __version__, _functions
from ._frames import evaluate_frame
from ._sheets import CsvReport, Sheet

__all__ = ["Engine", "Formula", "Sheet", "CompileError", "EngineError",
           "Function", "NA", "ERR", "Special", "Value", "CellValue", "Kind",
           "Reference", "Rows", "CsvReport", "evaluate_frame", "functions",
           "__version__"]


def functions() -> List[Function]:
    """The @functions the engine knows, in bytecode order."""
    return [Function(*f) for f in _functions()]


if __doc__:  # (python -OO strips it)
    __doc__ += "\nThe @functions:\n\n" + textwrap.fill(
        " ".join(f.name for f in functions()), width=72,
        initial_indent="    ", subsequent_indent="    ") + "\n"
