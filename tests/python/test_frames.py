"""pandas: calc_many(as_frame=True) and a DataFrame given as cells."""

import pytest

import kalven
from kalven import ERR, NA

numpy = pytest.importorskip("numpy")
pandas = pytest.importorskip("pandas")

STACK_FULL = "@SUM(" + ",".join(["1"] * 62) + ")"


def failing_cells(column, row):
    if row == 9:
        raise LookupError("row 9")
    return row


# A formula, and the row calc_many(as_frame=True) gives for it: kind,
# value, text, code, offset, reason.
ROWS = [
    ("+10/4", "number", 2.5, "2.5", None, None, None),
    ("@PMT(1000,0.01,12)", "number", float.fromhex("0x1.636528dbfac53p+6"),
     "88.848788678", None, None, None),
    ('+"ab"', "string", None, "AB", None, None, None),
    ("@NA", "na", None, "NA", None, None, None),
    ("+1/0", "err", None, "ERR", None, None, None),
    ("+1+", "compile_error", None, None, 19, 3, "formula ends too early"),
    ('+"€"', "compile_error", None, None, 19, 2,
     "U+20AC EURO SIGN cannot be written in code page 1004"),
    (STACK_FULL, "engine_error", None, None, 15, None,
     "evaluation stack full"),
    ("+A9", "cells_error", None, None, None, None, "row 9"),
    ("+A2*2", "number", 4.0, "4", None, None, None),
]


@pytest.mark.parametrize("threads", [1, 4])
def test_a_frame_of_values_row_by_row(threads):
    e = kalven.Engine(cells=failing_cells)
    formulas = [r[0] for r in ROWS] * 500
    frame = e.calc_many(formulas, threads=threads, as_frame=True)
    values = e.calc_many(formulas, threads=threads)
    assert list(frame.columns) == ["value", "kind", "text", "error", "code",
                                   "offset", "reason"]
    assert str(frame["value"].dtype) == "float64"
    assert list(frame["kind"].cat.categories) == [
        "number", "string", "na", "err", "compile_error", "engine_error",
        "cells_error"]
    assert str(frame["code"].dtype) == str(frame["offset"].dtype) == "Int64"
    for i, (formula, kind, value, text, code, offset, reason) in enumerate(
            ROWS * 500):
        row = frame.iloc[i]
        assert row["kind"] == kind, formula
        if value is None:
            assert numpy.isnan(row["value"])
        else:
            assert row["value"].hex() == value.hex()
        assert row["text"] == text
        assert (None if pandas.isna(row["code"]) else row["code"]) == code
        assert (None if pandas.isna(row["offset"]) else
                row["offset"]) == offset
        assert row["reason"] == reason
        if kind in ("compile_error", "engine_error", "cells_error"):
            assert isinstance(row["error"], type(values[i]))
            assert row["error"].args == values[i].args
        else:
            assert row["error"] is None


def test_a_frame_keeps_a_series_index_and_may_be_empty(engine):
    formulas = pandas.Series(["+1", "+2"], index=["x", "y"])
    frame = engine.calc_many(formulas, as_frame=True)
    assert list(frame.index) == ["x", "y"]
    assert frame["value"].tolist() == [1.0, 2.0]
    empty = engine.calc_many([], as_frame=True)
    assert len(empty) == 0 and str(empty["value"].dtype) == "float64"
    assert engine.calc_many(["@NA"], as_frame=True)["kind"][0] == "na"


def test_a_dataframe_is_a_table_of_cells():
    frame = pandas.DataFrame({
        "price": [1.5, 2.0, numpy.nan],
        "qty": numpy.array([2, 3, 4], dtype=numpy.int64),
        "name": ["pen", None, "ink"],
        "ok": [True, False, True],
    })
    e = kalven.Engine(cells=frame)
    # Its first column is A, its first row 1; a missing value is empty.
    assert e.calc("+A1*B1") == 3.0
    assert e.calc("@SUM(A1..B3)") == 12.5
    assert e.calc("@COUNT(A1..A3)") == 2.0
    assert e.calc("+C1") == "pen" and e.calc("+C2") == 0.0
    assert e.calc("@SUM(D1..D3)") == 2.0
    assert e.cells == {"A1": 1.5, "A2": 2.0, "B1": 2.0, "B2": 3.0,
                       "B3": 4.0, "C1": "pen", "C3": "ink", "D1": 1.0,
                       "D2": 0.0, "D3": 1.0}
    assert kalven.Engine().calc("+B2", cells=frame) == 3.0
    assert e.calc_many(["+A1*B1", "+A2*B2"], threads=2) == [3.0, 6.0]


def test_a_dataframe_too_large_or_with_other_values_is_refused():
    with pytest.raises(ValueError, match="at most 256 columns and 8192"):
        kalven.Engine(cells=pandas.DataFrame(numpy.zeros((8193, 1))))
    with pytest.raises(ValueError, match="257 columns"):
        kalven.Engine(cells=pandas.DataFrame(numpy.zeros((1, 257))))
    dated = pandas.DataFrame({"when": pandas.to_datetime(["2024-01-05"])})
    with pytest.raises(TypeError, match="cell A1"):
        kalven.Engine(cells=dated)
    assert kalven.Engine(cells=pandas.DataFrame()).calc("+A1") == 0.0


def test_na_and_err_cells_of_a_frame():
    frame = pandas.DataFrame({"v": [NA, ERR, 5]}, dtype=object)
    e = kalven.Engine(cells=frame)
    assert (e.calc("+A1"), e.calc("+A2"), e.calc("+A3")) == (NA, ERR, 5.0)
