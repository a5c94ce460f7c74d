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


ORDERS = pandas.DataFrame(
    {"price": [2.5, 4.0, None, 10.0], "qty": [4, 3, 2, 0],
     "name": ["pen", None, "ink", "pad"],
     "stock": pandas.array([1, None, 3, 2**53], dtype="Int64")},
    index=["a", "b", "c", "d"])


def test_a_formula_over_a_frames_rows():
    totals = kalven.evaluate_frame(ORDERS, "+A1*B1",
                                   columns={"A": "price", "B": "qty"})
    assert totals.index.equals(ORDERS.index)
    assert totals.dtype == numpy.float64
    # A missing price is an empty cell, 0 as a single reference.
    assert totals.tolist() == [10.0, 12.0, 0.0, 0.0]
    # Without columns, the frame's columns are A, B, C, D in order.
    ratio = kalven.evaluate_frame(ORDERS, "+A1/B1")
    assert ratio.tolist()[:2] == [0.625, 4 / 3]
    assert ratio.isna().tolist() == [False, False, False, True]  # 10/0 ERR
    # Nullable integers: the missing one is an empty cell.
    stock = kalven.evaluate_frame(ORDERS, "+D1*2")
    assert stock.tolist() == [2.0, 0.0, 6.0, 2.0**54]


def test_strings_na_and_err_and_their_kinds():
    formula = kalven.Engine(functions="complete").compile(
        '@IF(@ISSTRING(C1),C1&"!",@IF(A1>5,@NA,1/B1))')
    values = kalven.evaluate_frame(ORDERS, formula)
    assert values.dtype == object
    assert values.tolist()[:3] == ["pen!", 1 / 3, "ink!"]
    assert values.isna().tolist() == [False, False, False, False]
    frame = kalven.evaluate_frame(ORDERS, "@IF(A1>5,@NA,1/B1)", kinds=True)
    assert list(frame.columns) == ["value", "kind"]
    assert frame["kind"].tolist() == ["number", "number", "number", "na"]
    assert frame["kind"].dtype == "category"
    assert frame["value"].isna().tolist() == [False, False, False, True]
    errors = kalven.evaluate_frame(ORDERS, "+A1/B1", kinds=True)
    assert errors["kind"].tolist()[3] == "err"
    with pytest.raises(ValueError, match="dtype=object"):
        kalven.evaluate_frame(ORDERS, "+C1", dtype="float64")
    assert kalven.evaluate_frame(ORDERS, "+A1",
                                 dtype=object).dtype == object


def test_a_frames_formula_and_its_arguments():
    e = kalven.Engine(decimal=",", list_separator=";")
    assert kalven.evaluate_frame(ORDERS, e.compile("@SUM(A1;0,5)"),
                                 threads=4).tolist() == [3.0, 4.5, 0.5, 10.5]
    assert kalven.evaluate_frame(ORDERS, "@SUM(A1;0,5)", decimal=",",
                                 list_separator=";").tolist()[0] == 3.0
    with pytest.raises(TypeError):
        kalven.evaluate_frame(ORDERS, e.compile("+A1"), decimal=",")
    with pytest.raises(kalven.CompileError):
        kalven.evaluate_frame(ORDERS, "+A1+")
    with pytest.raises(KeyError):
        kalven.evaluate_frame(ORDERS, "+A1", columns={"A": "nothing"})
    with pytest.raises(ValueError):
        kalven.evaluate_frame(ORDERS, "+A1", dtype="int64")
    with pytest.raises(TypeError, match="column A, record 0"):
        kalven.evaluate_frame(pandas.DataFrame({"x": [object()]}), "+A1")
    empty = kalven.evaluate_frame(ORDERS.iloc[:0], "+A1*B1")
    assert len(empty) == 0 and empty.dtype == numpy.float64
