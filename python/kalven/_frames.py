"""pandas forms of kalven's values: the frame of calc_many(as_frame=True),
a DataFrame given as cells, and a formula over a DataFrame's rows
(evaluate_frame). pandas and NumPy are imported only here, when one of
these is asked for."""

from typing import Any, Dict, List, Mapping, Optional, Union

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


ROW_KINDS = ["number", "string", "na", "err"]
"""The kinds of evaluate_frame(kinds=True)'s kind column, in the order of
kalven.Kind (1 to 4)."""


def compiled_formula(formula: Any, settings: Dict[str, Any]) -> Any:
    """The Formula itself, or a text compiled for A1 on Engine(**settings)."""
    from ._kalven import Engine, Formula
    if isinstance(formula, Formula):
        if settings:
            raise TypeError(
                "a Formula runs with its engine's settings: give the "
                "settings (" + ", ".join(sorted(settings)) + ") for a text")
        return formula
    if isinstance(formula, (str, bytes)):
        return Engine(**settings).compile(formula)
    raise TypeError("formula is a kalven.Formula or a str, not "
                    + type(formula).__name__)


def result_dtype(dtype: Any) -> Any:
    """None, or the NumPy dtype of float64 or object that dtype names."""
    import numpy
    if dtype is None:
        return None
    named = numpy.dtype(dtype)
    if named not in (numpy.dtype("float64"), numpy.dtype("object")):
        raise ValueError("dtype is None, float64 or object, not "
                         + repr(dtype))
    return named


def record_array(series: Any) -> Any:
    """A Series' values as Formula.evaluate_rows reads them: numbers (bool,
    integers and floats, the nullable ones included) as a NumPy array of
    their type, read exactly, anything else as an object array; a missing
    value (NaN, None, pandas.NA, NaT) is masked (numpy.ma), an empty
    cell."""
    import numpy
    from pandas.api import types
    missing = series.isna().to_numpy(dtype=bool)
    dtype = series.dtype
    if (types.is_bool_dtype(dtype) or types.is_integer_dtype(dtype)
            or types.is_float_dtype(dtype)):
        base = numpy.dtype(getattr(dtype, "numpy_dtype", dtype))
        if not missing.any():
            return series.to_numpy(dtype=base)
        fill = numpy.nan if base.kind == "f" else 0
        # (numpy.ma carries no types.)
        masked: Any = numpy.ma
        return masked.MaskedArray(
            series.to_numpy(dtype=base, na_value=fill), mask=missing)
    values = series.to_numpy(dtype=object, copy=True)
    values[missing] = None
    return values


def frame_columns(frame: Any,
                  columns: Optional[Mapping[str, Any]]) -> Dict[str, Any]:
    """The record columns of a DataFrame: the frame's columns in order from
    A, or the columns that `columns` maps column letters to."""
    if columns is None:
        if frame.shape[1] > LAST_COLUMN + 1:
            raise ValueError(
                f"a DataFrame's columns are A to IV, at most 256, not "
                f"{frame.shape[1]}: name the ones to read with columns=")
        return {column_name(j): record_array(frame.iloc[:, j])
                for j in range(frame.shape[1])}
    arrays = {}
    for letter, label in columns.items():
        column = frame[label]
        if column.ndim != 1:
            raise ValueError(f"column {letter}: the frame holds more than "
                             f"one column labelled {label!r}")
        arrays[letter] = record_array(column)
    return arrays


def evaluate_frame(frame: Any, formula: Any,
                   columns: Optional[Mapping[str, Any]] = None, *,
                   threads: int = 1, kinds: bool = False,
                   dtype: Union[None, str, type, Any] = None,
                   **settings: Any) -> Any:
    """The formula once for every row of a pandas DataFrame: a Series on the
    frame's index.

    formula is a kalven.Formula (Engine.compile) or a text, compiled for
    cell A1 on kalven.Engine(**settings) (the keywords of Engine; for a
    Formula, its engine's). Each row stands in the formula's own row (row 1
    for a text), its columns bound to the formula's columns: the frame's
    first column is A, its second B and so on, or columns={"A": "price",
    "B": "qty"} names the frame's column for each letter. So "+A1*B1" gives
    each row's price times its quantity. A missing value (NaN, None,
    pandas.NA, NaT) is an empty cell; numbers are read exactly (an int that
    no float holds is an OverflowError), and any other value as cells take
    it. The records run as Formula.evaluate_rows runs them, threads native
    threads sharing them.

    The values: a float64 Series, NaN where a row's value is NA or ERR, or
    when a row's value is a string an object Series of floats, strings and
    NaN. dtype="float64" or dtype=object asks for one of them whatever the
    values (a string then raises ValueError for float64). kinds=True gives a
    DataFrame instead, on the same index: the column value as above and
    kind, a category of number, string, na and err, which tells NA from
    ERR.
    """
    import numpy
    import pandas
    from ._values import Kind
    compiled = compiled_formula(formula, settings)
    wanted = result_dtype(dtype)
    rows = compiled.evaluate_rows(frame_columns(frame, columns), threads,
                                  texts=True)
    is_number = rows.kinds == Kind.NUMBER
    is_string = rows.kinds == Kind.STRING
    strings = bool(is_string.any())
    if wanted is None:
        wanted = numpy.dtype("object" if strings else "float64")
    numbers = numpy.where(is_number, rows.numbers, numpy.nan)
    if wanted == numpy.dtype("float64"):
        if strings:
            first = int(numpy.flatnonzero(is_string)[0])
            raise ValueError(
                f"row {frame.index[first]!r} gives the string "
                f"{rows.texts[first]!r}: a float64 Series holds none "
                f"(give dtype=object)")
        values: Any = numbers
    else:
        values = numbers.astype(object)
        values[is_string] = rows.texts[is_string]
    series = pandas.Series(values, index=frame.index, dtype=wanted)
    if not kinds:
        return series
    kind = pandas.Categorical.from_codes(
        rows.kinds.astype(numpy.int8) - 1, categories=ROW_KINDS)
    return pandas.DataFrame({"value": series, "kind": kind},
                            index=frame.index)


def empty_rows(dtype: Any, index: Any, kinds: bool) -> Any:
    """What evaluate_frame gives for no rows, typed (Dask's meta)."""
    import pandas
    series = pandas.Series([], index=index, dtype=dtype)
    if not kinds:
        return series
    kind = pandas.Categorical([], categories=ROW_KINDS)
    return pandas.DataFrame({"value": series, "kind": kind}, index=index)
