"""kalven.Sheet: the extension's sheet with its batches, CSV files and
pandas frame."""

import contextlib
import os
from typing import Any, Iterator, NamedTuple, Optional, Type, TypeVar, Union

from ._kalven import _Sheet
from ._messages import logger

PathLike = Union[str, "os.PathLike[str]"]
SheetType = TypeVar("SheetType", bound="Sheet")


class CsvReport(NamedTuple):
    """What reading a CSV text entered (Sheet.read_csv)."""

    records: int
    """The records read, one row each."""
    equals_fields: int
    """The fields that began with "=", kept as strings."""
    uncompiled: int
    """The formulas that did not compile (their cells are ERR)."""
    hint: str
    """"formulas begin with + or @" when equals_fields is not 0, else ""."""


CsvReport.__module__ = "kalven"


class Sheet(_Sheet):
    """Cells that hold numbers, strings and formulas, recalculated in
    dependency order: 256 columns (A to IV) by 8192 rows.

    Sheet(*, profile=None, functions=None, decimal=None,
          list_separator=None, thousands=None, code_page=None,
          sort_order=None)

    The settings are Engine's: the built-in defaults unless profile says
    otherwise, each keyword changing one; the function mode is "complete"
    (every @function computed) unless functions="faithful".

        sheet = kalven.Sheet()
        sheet["A1"] = 5            # a number
        sheet["A2"] = "+A1*2"      # a text, entered as a user types it
        sheet["A2"]                # 10.0

    A cell is named "A1" (either case, "$" ignored) or (column, row), column
    0 being A. Assigning a str enters it as typed: a text that is a number as
    a whole is that number, one that begins with + - . ( @ # $ a formula,
    one that begins with ' " or ^ the string after that character, anything
    else a string (so "1+2" is a string: the formula is "+1+2"); "" empties
    the cell. A number (an int or any numbers.Real a float holds exactly;
    finite) is that number, kalven.NA and kalven.ERR the formulas @NA and
    @ERR, None (or del sheet[cell]) empties the cell. Reading gives the
    cell's value: a float, a str, kalven.NA, kalven.ERR, or None for an
    empty cell, always current.

    A formula that does not compile is no exception: the cell holds it with
    the value ERR; enter() and set_formula() give its kalven.CompileError,
    as diagnosis() does later. A formula on a cycle, and every formula that
    reads one, is ERR; cycles lists the cells on a cycle.
    """

    __module__ = "kalven"

    @contextlib.contextmanager
    def batch(self) -> Iterator["Sheet"]:
        """A batch of changes, recalculated once when the with block ends
        (also by an exception); batches nest, and a read inside one
        recalculates first."""
        self.begin()
        try:
            yield self
        finally:
            self.commit()

    def read_csv(self, path: PathLike, *,
                 encoding: str = "utf-8") -> CsvReport:
        """Enters every field of a CSV file (RFC 4180) as a user types it,
        the k-th field of record r into column k - 1 (A first), row r, in one
        batch; an empty field leaves its cell alone. A field that begins
        with "=" stays the string it is, and the sheet notes it with the
        hint "formulas begin with + or @", a warning of the logger
        "kalven". ValueError, entering nothing, for a file that is not CSV,
        does not fit the sheet or holds a character the code page cannot
        hold."""
        with open(path, encoding=encoding, newline="") as file:
            text = file.read()
        report = CsvReport(*self._read_csv(text))
        if report.equals_fields:
            logger.warning("%s: %d field(s) beginning with \"=\" kept as "
                           "strings: %s", os.fspath(path),
                           report.equals_fields, report.hint)
        return report

    @classmethod
    def from_csv(cls: Type[SheetType], path: PathLike, *,
                 encoding: str = "utf-8", **settings: Any) -> SheetType:
        """A new sheet (Sheet(**settings)) with the cells of a CSV file, as
        read_csv enters them."""
        sheet = cls(**settings)
        sheet.read_csv(path, encoding=encoding)
        return sheet

    def to_csv(self, path: Optional[PathLike] = None, *,
               formulas: bool = False,
               encoding: str = "utf-8") -> Optional[str]:
        """The sheet as CSV, A1 to its extent, a record per row ending in a
        line feed: each cell's result text (an empty cell an empty field),
        or with formulas=True each cell's entry (formula()), which
        from_csv reads back as the same sheet. A field is quoted when it
        holds a comma, a quotation mark or a line break. Written to path, or
        returned as a str when path is None."""
        text: str = self._write_csv(formulas)
        if path is None:
            return text
        with open(path, "w", encoding=encoding, newline="") as file:
            file.write(text)
        return None

    def to_frame(self) -> Any:
        """A pandas DataFrame of the values, A1 to the extent: the columns
        named "A", "B", ..., the index the rows from 1. A column that holds
        only numbers and empty cells is float64 (NaN where empty); any other
        holds the values as sheet[cell] gives them (None where empty)."""
        import numpy
        import pandas
        from ._frames import column_name
        columns = {}
        for j, values in enumerate(self._columns()):
            if all(v is None or isinstance(v, float) for v in values):
                columns[column_name(j)] = numpy.array(
                    [numpy.nan if v is None else v for v in values],
                    dtype=numpy.float64)
            else:
                columns[column_name(j)] = numpy.array(values, dtype=object)
        rows = self.extent[1]
        return pandas.DataFrame(columns, index=pandas.RangeIndex(1, rows + 1))

    def delete_name(self, name: str) -> None:
        """Deletes a range name (define_name(name, None))."""
        self.define_name(name, None)
