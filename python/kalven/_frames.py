"""pandas forms of kalven's values: the frame of calc_many(as_frame=True),
and a DataFrame given as cells. pandas and NumPy are imported only here, when
one of these is asked for."""

from typing import Any, Dict, List, Optional

KINDS = ["number", "string", "na", "err", "compile_error", "engine_error",
         "cells_error"]
"""The kinds of a frame's kind column, in the order of their codes."""

COLUMNS = ["value", "kind", "text", "error", "code", "offset", "reason"]
"""The columns of a frame of values."""

LAST_COLUMN = 255
LAST_ROW = 8192


def _missing_ints(data: bytes) -> Any:
    """Int64 (nullable) of int64 data where -1 stands for missing."""
    import numpy
    import pandas
    ints = numpy.frombuffer(data, dtype=numpy.int64)
    return pandas.arrays.IntegerArray(ints.copy(), ints == -1)


def empty_frame(index: Any = None) -> Any:
    """A frame of values without rows, the columns typed (Dask's meta)."""
    return batch_frame(b"", b"", b"", b"", [], [], [], None, index)


def batch_frame(numbers: bytes, kinds: bytes, codes: bytes, offsets: bytes,
                texts: List[Any], errors: List[Any], reasons: List[Any],
                formulas: Any, index: Any = None) -> Any:
    """The DataFrame of calc_many(as_frame=True), from the columns the
    extension writes: numbers (float64), kinds (uint8, codes of KINDS),
    codes and offsets (int64, -1 for none) and the object columns. Its index
    is the formulas' own when they are a pandas Series."""
    import numpy
    import pandas
    if index is None and isinstance(formulas, pandas.Series):
        index = formulas.index
    kind = pandas.Categorical.from_codes(
        numpy.frombuffer(kinds, dtype=numpy.uint8).astype(numpy.int8),
        categories=KINDS)
    columns = {
        "value": numpy.frombuffer(numbers, dtype=numpy.float64).copy(),
        "kind": kind,
        "text": pandas.Series(texts, dtype=object).to_numpy(),
        "error": pandas.Series(errors, dtype=object).to_numpy(),
        "code": _missing_ints(codes),
        "offset": _missing_ints(offsets),
        "reason": pandas.Series(reasons, dtype=object).to_numpy(),
    }
    return pandas.DataFrame(columns, columns=COLUMNS, index=index)


def column_name(column: int) -> str:
    """A, B, ..., Z, AA, ... IV for columns from 0."""
    first, second = divmod(column, 26)
    letter = chr(ord("A") + second)
    return letter if first == 0 else chr(ord("A") + first - 1) + letter


def is_frame(cells: Any) -> bool:
    """Whether the cells are a pandas DataFrame (without importing pandas
    when it is not in use)."""
    import sys
    pandas = sys.modules.get("pandas")
    return pandas is not None and isinstance(cells, pandas.DataFrame)


def frame_cells(frame: Any) -> Dict[str, Any]:
    """The cells of a DataFrame: its first column is A, its first row 1 (the
    labels are no cells); a missing value (NaN, None, pandas.NA, NaT) is an
    empty cell. ValueError for a frame wider than 256 columns or longer than
    8192 rows."""
    import pandas
    rows, columns = frame.shape
    if columns > LAST_COLUMN + 1 or rows > LAST_ROW:
        raise ValueError(
            f"a DataFrame of cells holds at most 256 columns and 8192 rows "
            f"(A1 to IV8192), not {columns} columns and {rows} rows")
    cells: Dict[str, Any] = {}
    for j in range(columns):
        column = frame.iloc[:, j]
        missing = pandas.isna(column).tolist()
        name = column_name(j)
        for i, (value, absent) in enumerate(zip(column.tolist(), missing)):
            if not absent:
                cells[name + str(i + 1)] = value
    return cells


def optional_frame_cells(cells: Any) -> Optional[Dict[str, Any]]:
    """frame_cells of a DataFrame, None for anything else."""
    return frame_cells(cells) if is_frame(cells) else None
