"""Cells: references read a mapping or a callable, for one call or for the
engine; bad cells raise from the call; calc_many reads them on every
thread."""

import decimal
import fractions
import gc
import pickle
import re
import struct
import threading
import weakref

import pytest

import kalven
from kalven import ERR, NA

# A small sheet: A1..A4 numbers and a string, B1 NA, B2 ERR, B3 empty.
SHEET = {"A1": 5, "a2": 2.5, "$A$3": "Text", "A4": 0.1,
         "B1": NA, "B2": ERR, "B3": None, "C1": -0.0, "C2": 2**53}
POSITIONS = {(0, 1): 5, (0, 2): 2.5, (0, 3): "Text", (0, 4): 0.1,
             (1, 1): NA, (1, 2): ERR, (2, 1): -0.0, (2, 2): 2**53}

# Single references and the values they give.
SINGLE = [
    ("+A1*2", 10.0),
    ("+A4", 0.1),
    ("+A4*3", 0.1 * 3),
    ("+C2", 2.0**53),
    ("+C1", 0.0),
    ("+A3", "Text"),                 # as given, not upper-cased
    ('+A3&"!"', "Text!"),
    ("+B1", NA),
    ("+B2", ERR),
    ("+B3", 0.0),                    # empty
    ("+IV8192", 0.0),
    ("+$A$1+A$1+$A1", 15.0),
    ("@VLOOKUP(5,A1..B4,1)", NA),    # lookups are not computed
]

# Ranges and the same cells written as arguments, by columns, each from the
# top, the empty ones left out.
RANGES = [
    ("@SUM(A1..A4)", '@SUM(5,2.5,"T",0.1)'),
    ("@SUM(A4..A1)", '@SUM(5,2.5,"T",0.1)'),
    ("@AVG(A1..A3)", '@AVG(5,2.5,"T")'),
    ("@MIN(A4..A1)", '@MIN(5,2.5,"T",0.1)'),
    ("@STD(A1..A4)", '@STD(5,2.5,"T",0.1)'),
    ("@VAR(A1..A2)", "@VAR(5,2.5)"),
    ("@MAX(C1..C3)", "@MAX(0,9007199254740992)"),
    ("@COUNT(A3..B3)", '@COUNT("T")'),
    ("@COUNT(B3..B1)", "@COUNT(@NA,@ERR)"),
    ("@COUNT(C3..A1)", '@COUNT(5,2.5,"T",@NA,@ERR,0,9007199254740992)'),
    ("@COUNT(D1..F9)", "+0"),
    ("@SUM(A1..B1)", '@SUM(5,2.5,"T",0.1,@NA)'),
    ("@SUM(B2..A1)", '@SUM(5,2.5,@NA,@ERR)'),
    ("@MAX(C2..A1)", "@MAX(5,2.5,@NA,@ERR,0,9007199254740992)"),
]


def sheet_cells(column, row):
    return POSITIONS.get((column, row))


def bits(value):
    return struct.pack("<d", value) if isinstance(value, float) else value


FORMULAS = [f for f, _ in SINGLE + RANGES]


def expected_values():
    with kalven.Engine() as e:
        return ([bits(v) for _, v in SINGLE]
                + [bits(e.calc(f)) for _, f in RANGES])


@pytest.mark.parametrize("cells", [SHEET, sheet_cells],
                         ids=["mapping", "callable"])
def test_formulas_over_a_small_sheet(cells):
    expected = expected_values()
    with kalven.Engine(cells=cells) as e:
        assert [bits(e.calc(f)) for f in FORMULAS] == expected
    with kalven.Engine() as e:
        assert [bits(e.calc(f, cells=cells)) for f in FORMULAS] == expected
        assert e.text("@SUM(A1..A4)", cells=cells) == "7.6"
        assert e.text("+A3", cells=cells) == "Text"


def test_a_range_may_hold_the_whole_sheet(engine):
    cells = {"A1": 1, "IV8192": 2, "C3": "x", "D4": None}
    assert engine.calc("@SUM(IV8192..A1)", cells=cells) == 3.0
    assert engine.calc("@COUNT(A1..IV8192)", cells=cells) == 3.0


def test_a_callable_sees_each_cell_once_in_walk_order(engine):
    seen = []

    def cells(column, row):
        seen.append((column, row))
        return 1

    assert engine.calc("@SUM(B3..A1)", cells=cells) == 6.0
    assert seen == [(0, 1), (0, 2), (0, 3), (1, 1), (1, 2), (1, 3)]
    seen.clear()
    assert engine.calc("+A1+C2*A1", cells=cells) == 2.0
    assert seen == [(0, 1), (2, 2), (0, 1)]


def test_cell_names_any_case_with_dollars_and_bad_ones_named():
    e = kalven.Engine(cells={"iv8192": 1, "$b$2": 2, "Aa1": 3})
    assert e.calc("+IV8192+B2+AA1") == 6.0
    assert e.cells == {"IV8192": 1.0, "B2": 2.0, "AA1": 3.0}
    for cells, message in [
            ({"A1": 1, "A0": 2, "IW1": 3, "A8193": 4, "1A": 5, "": 6},
             "'A0', 'IW1', 'A8193', '1A', ''"),
            ({"A1": 1, "a1": None}, "cells named twice: 'A1' and 'a1'")]:
        with pytest.raises(ValueError) as raised:
            kalven.Engine(cells=cells)
        assert message in str(raised.value)
    with pytest.raises(TypeError):
        kalven.Engine(cells={(0, 1): 5})
    for not_cells in (5, "A1=5", [("A1", 5)]):
        with pytest.raises(TypeError):
            kalven.Engine(cells=not_cells)


BAD_VALUES = [
    ([1], TypeError, "cell B3: a cell holds a float, int, str"),
    (b"bytes", TypeError, "not bytes"),
    (2**53 + 1, OverflowError, "the int 9007199254740993 has no exact"),
    (10**400, OverflowError, "an int of 401 digits"),
    ("\u20ac", ValueError, "U+20AC EURO SIGN cannot be written"),
    ("a\0b", ValueError, "NUL"),
]


@pytest.mark.parametrize("value, error, message", BAD_VALUES,
                         ids=[m for _, _, m in BAD_VALUES])
def test_bad_values_raise_from_the_call(engine, value, error, message):
    with pytest.raises(error, match=re.escape(message)):
        kalven.Engine(cells={"B3": value})
    with pytest.raises(error, match=re.escape(message)):
        engine.calc("@SUM(A1..B3)",
                    cells=lambda c, r: value if (c, r) == (1, 3) else 1)
    assert engine.calc("@SUM(A1..B3)", cells=lambda c, r: 1) == 6.0
    [failed] = engine.calc_many(["+B3"], cells=lambda c, r: value)
    assert type(failed) is error and message in str(failed)


def test_values_of_every_kind_and_string_limits(engine):
    cells = {"A1": True, "A2": float("inf"), "A3": "x" * 239,
             "A4": "x" * 240, "A5": "\u00e9", "A6": 2**1000}
    assert engine.calc_many(["+A1", "+A2", "+A3", "+A4", "+A5", "+A6"],
                            cells=cells) == [
        1.0, ERR, "x" * 239, ERR, "\u00e9", 2.0**1000]
    e850 = kalven.Engine(code_page=850, cells={"A1": "\u00e9\u2592"})
    assert e850.calc("+A1") == "\u00e9\u2592"
    with pytest.raises(ValueError, match="code page 1004"):
        kalven.Engine(cells={"A1": "\u2592"})


def test_a_callable_that_raises(engine):
    calls = []
    error = LookupError("no such cell")

    def cells(column, row):
        calls.append(row)
        if row == 2:
            raise error
        return row

    with pytest.raises(LookupError) as raised:
        engine.calc("@SUM(A1..A5)", cells=cells)
    assert raised.value is error and calls == [1, 2]  # no further cell
    assert raised.traceback[-1].name == "cells"
    assert engine.calc("@SUM(A1..A1)", cells=cells) == 1.0
    assert engine.calc("+A1") == NA
    values = engine.calc_many(["+A1", "+A2", "+A3", "+A2", "+1+"],
                              cells=cells, threads=2)
    assert values[0] == 1.0 and values[2] == 3.0
    assert values[1] is error and values[3] is error
    assert isinstance(values[4], kalven.CompileError)

    def interrupted(column, row):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        engine.calc_many(["+A1"] * 100, cells=interrupted, threads=4)


def test_calc_many_reads_cells_on_1_and_4_threads_as_calc_does():
    formulas = FORMULAS * 60 + ["+1+", "+A3&A3"]
    for cells in (SHEET, sheet_cells):
        e = kalven.Engine(cells=cells)
        expected = []
        for f in formulas:
            try:
                expected.append(bits(e.calc(f)))
            except kalven.CompileError as error:
                expected.append(error)
        for threads in (1, 4):
            many = e.calc_many(formulas, threads=threads)
            assert [bits(v) for v in many] == expected
            many = kalven.Engine().calc_many(formulas, threads=threads,
                                             cells=cells)
            assert [bits(v) for v in many] == expected


def test_without_cells_references_are_na_again(engine):
    assert engine.calc("+A1") == NA
    assert engine.cells is None
    assert engine.calc("+A1", cells={"A1": 2}) == 2.0
    assert engine.calc("+A1") == NA
    assert engine.calc_many(["+A1"], cells={"A1": 2}, threads=4) == [2.0]
    assert engine.calc_many(["+A1", "@SUM(A1..B2)"], threads=4) == [NA, NA]
    e = kalven.Engine(cells={"A1": 3})
    assert e.calc("+A1", cells={"A1": 4}) == 4.0
    assert e.calc("+A1", cells={}) == 0.0
    assert e.calc("+A1") == 3.0


def test_python_threads_on_one_engine_read_their_own_cells(engine):
    wrong = []

    def run(k):
        cells = {"A1": k} if k % 3 else (lambda c, r: k)
        for _ in range(300):
            if engine.calc("+A1", cells=cells) != k:
                wrong.append(k)
            if engine.calc("+A1") != NA:
                wrong.append(-k)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(1, 7)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []


def test_a_callable_may_not_call_its_own_engine(engine):
    other = kalven.Engine(cells={"A1": 7})
    assert engine.calc("+A1", cells=lambda c, r: other.calc("+A1")) == 7.0
    with pytest.raises(RuntimeError, match="cannot call the engine"):
        engine.calc("+A1", cells=lambda c, r: engine.calc("+1"))
    assert engine.calc("+A1", cells={"A1": 1}) == 1.0


def module_cells(column, row):
    return column + row


def test_pickling_keeps_the_cells():
    engine = kalven.Engine(decimal=",", list_separator=";", cells=SHEET)
    e = pickle.loads(pickle.dumps(engine))
    assert e.settings["decimal"] == "," and e.calc("@SUM(A1..A4)") == 7.6
    assert e.cells == {"A1": 5.0, "A2": 2.5, "A3": "Text", "A4": 0.1,
                       "B1": NA, "B2": ERR, "C1": 0.0, "C2": 2.0**53}
    e = pickle.loads(pickle.dumps(kalven.Engine(cells=module_cells)))
    assert e.cells is module_cells and e.calc("+B2") == 3.0
    with pytest.raises((pickle.PicklingError, AttributeError)):
        pickle.dumps(kalven.Engine(cells=lambda c, r: 1))


def test_an_engine_held_by_its_callable_is_collected():
    class Sheet:
        def __call__(self, column, row):
            return self.engine.calc("+1", cells={})

    sheet = Sheet()
    sheet.engine = kalven.Engine(cells=sheet)
    held = weakref.ref(sheet)
    del sheet
    gc.collect()
    assert held() is None


def test_a_callable_that_calls_its_engine_stops_calc_many_every_time():
    e = kalven.Engine()

    def calling(column, row):
        return e.calc("+1")

    def swallowing(column, row):
        try:
            return e.calc("+1")
        except RuntimeError:
            return 4

    for cells in (calling, swallowing):
        for threads in (1, 4):
            for _ in range(5):
                with pytest.raises(RuntimeError, match="cannot call the "
                                   "engine that is reading its cells"):
                    e.calc_many(["+A1*2"] * 200, threads=threads,
                                cells=cells)
    assert e.calc_many(["+A1"], cells={"A1": 1}) == [1.0]


numpy = pytest.importorskip("numpy")

# Numbers of other types and the floats they are.
NUMBERS = [
    (numpy.int64(3), 3.0),
    (numpy.uint8(200), 200.0),
    (numpy.int64(-2**53), -2.0**53),
    (numpy.float32(0.1), float(numpy.float32(0.1))),
    (numpy.float16(-2.5), -2.5),
    (numpy.longdouble(0.5), 0.5),
    (numpy.bool_(True), 1.0),
    (fractions.Fraction(3, 8), 0.375),
]

INEXACT = [
    (numpy.int64(2**53 + 1), OverflowError, "has no exact float value"),
    (numpy.uint64(2**64 - 1), OverflowError, "has no exact float value"),
    (fractions.Fraction(1, 3), ValueError, "Fraction 1/3 has no exact"),
    (decimal.Decimal("2.5"), TypeError, "not decimal.Decimal"),
    (numpy.datetime64("2024-01-05"), TypeError, "not numpy.datetime64"),
]


@pytest.mark.parametrize("value, number", NUMBERS,
                         ids=[type(v).__name__ for v, _ in NUMBERS])
def test_numbers_a_float_holds_exactly_are_cell_values(value, number):
    e = kalven.Engine(cells={"A1": value})
    assert bits(e.calc("+A1")) == bits(number)
    assert bits(e.calc("+A1", cells=lambda c, r: value)) == bits(number)


def test_a_nan_of_numpy_is_err(engine):
    assert engine.calc("+A1", cells={"A1": numpy.float32("nan")}) is ERR


@pytest.mark.parametrize("value, error, message", INEXACT,
                         ids=[type(v).__name__ for v, _, _ in INEXACT])
def test_numbers_no_float_holds_are_refused(value, error, message):
    with pytest.raises(error, match=message):
        kalven.Engine(cells={"C4": value})
