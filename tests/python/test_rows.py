"""Formula.evaluate_rows: a formula once per record of NumPy columns, equal
bit for bit to calc of the formula with the record's cells, on any number of
threads."""

import os
import random
import signal
import threading
import time

import pytest

import kalven

numpy = pytest.importorskip("numpy")

NUMBER, STRING, NA, ERR = (kalven.Kind.NUMBER, kalven.Kind.STRING,
                           kalven.Kind.NA, kalven.Kind.ERR)


def expected_rows(engine, text, table, cells, count):
    """What calc gives record by record: the record's fields as the cells of
    row 1 beside the other cells."""
    numbers, kinds, texts = [], [], []
    for k in range(count):
        record = dict(cells)
        for letter, column in table.items():
            value = column[k]
            if isinstance(value, float) and value != value:
                value = kalven.ERR  # NaN, as the engine reads it
            if value is not None:
                record[letter + "1"] = value
        value = engine.calc(text, cells=record)
        if isinstance(value, float):
            numbers.append(value), kinds.append(NUMBER), texts.append(None)
        elif isinstance(value, str):
            numbers.append(0.0), kinds.append(STRING), texts.append(value)
        else:
            numbers.append(0.0), texts.append(None)
            kinds.append(NA if value is kalven.NA else ERR)
    return numbers, kinds, texts


def bits(numbers):
    return numpy.asarray(numbers, dtype=numpy.float64).view(numpy.uint64)


class Formulas:
    """Random formulas over columns A to C (bound) and D (not), rows 1 (the
    records') and 2 (other cells), relative, absolute and mixed, for the
    national settings of `separator` and `decimal`."""

    def __init__(self, seed, separator, decimal):
        self.random = random.Random(seed)
        self.sep = separator
        self.dec = decimal

    def reference(self):
        r = self.random
        return (r.choice(["", "$"]) + r.choice("ABCD") + r.choice(["", "$"])
                + r.choice("1112"))

    def range(self):
        return self.reference() + ".." + self.reference()

    def number(self):
        r = self.random
        whole = str(r.choice([0, 1, 2, 7, 10, 1000, 123456789]))
        return whole + (self.dec + str(r.randrange(100)) if r.random() < 0.4
                        else "")

    def operand(self, depth):
        r = self.random
        choice = r.randrange(10 if depth < 3 else 4)
        if choice < 2:
            return self.reference()
        if choice == 2:
            return self.number()
        if choice == 3:
            return r.choice(['"ab"', '""', '"x y"'])
        if choice == 4:
            return "(" + self.expression(depth + 1) + ")"
        if choice == 5:
            name = r.choice(["@SUM", "@MAX", "@MIN", "@COUNT", "@AVG"])
            return name + "(" + self.range() + ")"
        if choice == 6:
            return ("@IF(" + self.expression(depth + 1) + self.sep
                    + self.expression(depth + 1) + self.sep
                    + self.expression(depth + 1) + ")")
        if choice == 7:
            return ("@ROUND(" + self.expression(depth + 1) + self.sep
                    + str(r.randrange(4)) + ")")
        if choice == 8:
            return r.choice(["@ISNA(", "@ISERR(", "@ABS(", "@INT("]) + \
                self.expression(depth + 1) + ")"
        return "@SUM(" + self.expression(depth + 1) + self.sep + \
            self.expression(depth + 1) + ")"

    def expression(self, depth=0):
        r = self.random
        text = self.operand(depth)
        for _ in range(r.randrange(3)):
            operator = r.choice(["+", "-", "*", "/", "^", "<", ">=", "=",
                                 "<>", "&", "#AND#", "#OR#"])
            text += operator + self.operand(depth + 1)
        return text

    def formula(self):
        text = self.expression()
        return text if text[0] in "+-@(" else "+" + text


def random_table(seed, count):
    """Columns A to C of numbers, strings, NA, ERR, empty cells, NaN and
    infinities (object arrays), A and B mostly numbers."""
    r = random.Random(seed)
    pool = [0.0, 1.0, -2.5, 7.25, 1e300, -0.0, 123456789.0, float("nan"),
            float("inf"), "ab", "", "x y", kalven.NA, kalven.ERR, None, 3]
    table = {}
    for letter in "ABC":
        values = [r.choice(pool) if r.random() < 0.5 else
                  round(r.uniform(-1000, 1000), 2) for _ in range(count)]
        table[letter] = values
    return table


@pytest.mark.parametrize("decimal,separator", [(".", ","), (",", ";")])
def test_records_are_calc_with_the_records_cells_bit_for_bit(
        decimal, separator):
    engine = kalven.Engine(decimal=decimal, list_separator=separator)
    formulas = Formulas(24 + len(decimal), separator, decimal)
    count = 12
    cells = {"A2": 4.0, "B2": "b", "D1": 2.5, "D2": kalven.NA}
    compiled = 0
    for trial in range(250):
        text = formulas.formula()
        try:
            formula = engine.compile(text)
        except kalven.CompileError:
            continue
        compiled += 1
        table = random_table(trial, count)
        arrays = {k: numpy.array(v, dtype=object) for k, v in table.items()}
        rows = formula.evaluate_rows(arrays, cells=cells, texts=True)
        numbers, kinds, texts = expected_rows(engine, text, table, cells,
                                              count)
        assert rows.kinds.tolist() == kinds, text
        assert (bits(rows.numbers) == bits(numbers)).all(), text
        assert rows.texts.tolist() == texts, text
    assert compiled > 150


def test_number_columns_on_the_fast_path_are_calc_bit_for_bit(engine):
    rng = numpy.random.default_rng(27)
    count = 2000
    table = {k: numpy.round(rng.uniform(-1000, 1000, count) * 100) / 100
             for k in "ABC"}
    table["C"][::97] = 0.0
    for text in ["+A1*B1+C1", "@SUM(A1..C1)", "@IF(A1>B1,A1-B1,C1)",
                 "+A1<B1#AND#C1>=0", "@ROUND(A1*B1,2)", "+A1/C1",
                 "@MAX(A1..C1)-@MIN(A1..C1)", "+A1/$A$1", "+A1^2-B1*1.5"]:
        formula = engine.compile(text)
        rows = formula.evaluate_rows(table)
        for threads in (2, 4):
            again = formula.evaluate_rows(table, threads=threads)
            assert (bits(again.numbers) == bits(rows.numbers)).all()
            assert (again.kinds == rows.kinds).all()
        for k in range(0, count, 37):
            record = {f"{c}1": float(table[c][k]) for c in "ABC"}
            value = engine.calc(text, cells=record)
            if isinstance(value, float):
                assert rows.kinds[k] == NUMBER
                assert bits([rows.numbers[k]]) == bits([value]), (text, k)
            else:
                assert rows.kinds[k] == (NA if value is kalven.NA else ERR)


def test_threads_split_many_records_and_keep_every_result():
    engine = kalven.Engine(functions="complete")
    count = 300_000
    a = numpy.arange(count, dtype=numpy.float64)
    names = numpy.where(a % 3 == 0, "x", None).astype(object)
    formula = engine.compile('@IF(@ISSTRING(B1),B1&"!",A1*2)')
    one = formula.evaluate_rows({"A": a, "B": names}, texts=True)
    four = formula.evaluate_rows({"A": a, "B": names}, threads=4, texts=True)
    assert (one.kinds == four.kinds).all()
    assert (bits(one.numbers) == bits(four.numbers)).all()
    assert (one.texts == four.texts).all()
    assert four.texts[3] == "x!" and four.texts[4] is None
    assert four.numbers[4] == 8.0


def test_arrays_of_every_number_type_are_read_exactly(engine):
    double = engine.compile("+A1*2")
    for dtype in ["float64", "float32", "float16", "int8", "uint8", "int16",
                  "uint16", "int32", "uint32", "int64", "uint64", "bool",
                  "longdouble", ">f8", ">i4"]:
        values = numpy.array([0, 1, 3 if dtype != "bool" else 1], dtype=dtype)
        rows = double.evaluate_rows({"A": values})
        assert rows.numbers.tolist() == [0.0, 2.0, 2.0 * values[2]], dtype
        assert rows.numbers.dtype == numpy.float64
        assert rows.kinds.dtype == numpy.uint8
    assert double.evaluate_rows({"A": numpy.array([0.1], "float32")}) \
        .numbers[0] == float(numpy.float32(0.1)) * 2
    # Every other element: a view with a stride.
    values = numpy.arange(10, dtype=numpy.float64)[::2]
    assert double.evaluate_rows({"a": values}).numbers.tolist() == [
        0.0, 4.0, 8.0, 12.0, 16.0]
    # The largest integers a float holds, and the first it does not.
    fits = numpy.array([2**53, -2**63, 2**63 - 1024], dtype=numpy.int64)
    assert double.evaluate_rows({"A": fits}).kinds.tolist() == [NUMBER] * 3
    for values in (numpy.array([1, 2**53 + 1], dtype=numpy.int64),
                   numpy.array([2**64 - 1], dtype=numpy.uint64)):
        with pytest.raises(OverflowError, match="column A, record"):
            double.evaluate_rows({"A": values})
    inexact = numpy.array([1, 1], dtype=numpy.longdouble)
    inexact[1] /= 10  # the longdouble nearest 0.1, which no double is
    if numpy.finfo(numpy.longdouble).nmant > 52:
        with pytest.raises(ValueError, match="column A, record 1"):
            double.evaluate_rows({"A": inexact})


def test_nan_and_infinities_are_err_and_masked_elements_empty(engine):
    formula = engine.compile("@COUNT(A1..B1)+A1")
    values = numpy.array([1.0, numpy.nan, numpy.inf, -numpy.inf, 2.0])
    masked = numpy.ma.MaskedArray(values, mask=[0, 0, 0, 0, 1])
    rows = formula.evaluate_rows({"A": masked, "B": numpy.ones(5)})
    assert rows.kinds.tolist() == [NUMBER, ERR, ERR, ERR, NUMBER]
    assert rows.numbers.tolist() == [3.0, 0.0, 0.0, 0.0, 1.0]
    strings = numpy.ma.MaskedArray(numpy.array(["a", "b"], dtype=object),
                                   mask=[1, 0])
    rows = engine.compile("+A1").evaluate_rows({"A": strings}, texts=True)
    assert rows.kinds.tolist() == [NUMBER, STRING]  # an empty cell is 0
    assert rows.texts.tolist() == [None, "b"]


def test_object_and_str_arrays_hold_cell_values(engine):
    formula = engine.compile('+A1&"."')
    column = numpy.array(["ab", "é", None, kalven.NA, 5], dtype=object)
    rows = formula.evaluate_rows({"A": column}, texts=True)
    assert rows.kinds.tolist() == [STRING, STRING, ERR, ERR, ERR]
    assert rows.texts.tolist() == ["ab.", "é.", None, None, None]
    assert formula.evaluate_rows({"A": numpy.array(["x", "yz"])},
                                 texts=True).texts.tolist() == ["x.", "yz."]
    # Without texts a string is its kind.
    plain = formula.evaluate_rows({"A": column})
    assert plain.texts is None and plain.kinds[0] == STRING
    assert plain.numbers[0] == 0.0
    numbers, kinds = plain
    assert kinds is plain.kinds


@pytest.mark.parametrize("columns,error,match", [
    ({"A": numpy.array([1, "€"], dtype=object)}, ValueError,
     "column A, record 1: .*U\\+20AC"),
    ({"B": numpy.array([1, 2**60 + 1], dtype=object)}, OverflowError,
     "column B, record 1"),
    ({"A": numpy.array([1.5, b"x"], dtype=object)}, TypeError,
     "column A, record 1"),
    ({"A": numpy.zeros((2, 2))}, ValueError, "one dimension"),
    ({"A": numpy.zeros(3), "B": numpy.zeros(4)}, ValueError,
     "different numbers of records: A 3, B 4"),
    ({"A": numpy.zeros(1), "a": numpy.zeros(1)}, ValueError, "twice"),
    ({"A1": numpy.zeros(1)}, ValueError, "not 'A1'"),
    ({"IW": numpy.zeros(1)}, ValueError, "A to IV"),
    ({0: numpy.zeros(1)}, TypeError, "letters"),
    ({"A": numpy.array(["2024-01-05"], dtype="datetime64[D]")}, TypeError,
     "datetime64"),
    ({"A": numpy.zeros(1, dtype=complex)}, TypeError, "complex"),
    ([("A", numpy.zeros(1))], TypeError, "mapping"),
])
def test_bad_columns_are_refused_before_any_record_runs(engine, columns,
                                                        error, match):
    with pytest.raises(error, match=match):
        engine.compile("+A1+B1").evaluate_rows(columns)


def test_no_records_and_no_columns(engine):
    formula = engine.compile("+A1*2")
    for columns in ({}, {"A": numpy.zeros(0)},
                    {"A": numpy.array([], dtype=object)}):
        rows = formula.evaluate_rows(columns, threads=4, texts=True)
        assert len(rows.numbers) == len(rows.kinds) == len(rows.texts) == 0
        assert rows.numbers.dtype == numpy.float64
    with pytest.raises(ValueError):
        formula.evaluate_rows({}, threads=0)


def test_the_other_cells_come_from_the_cells_on_every_thread():
    count = 100_000
    e = kalven.Engine(cells={"Z1": 3.0, "A2": 1.0})
    formula = e.compile("+A1*$Z$1+A2")
    table = {"A": numpy.arange(count, dtype=numpy.float64)}
    expected = numpy.arange(count) * 3.0 + 1.0
    assert (formula.evaluate_rows(table, threads=4).numbers
            == expected).all()
    calls = []

    def cells(column, row):
        calls.append((column, row))
        return 2.0

    rows = formula.evaluate_rows(table, threads=4, cells=cells)
    assert (rows.numbers == numpy.arange(count) * 2.0 + 2.0).all()
    assert set(calls) == {(25, 1), (0, 2)}
    # Without cells, a cell no column binds is empty.
    assert kalven.Engine().compile("+A1+B1+A2").evaluate_rows(
        {"A": numpy.ones(2)}).numbers.tolist() == [1.0, 1.0]


def test_what_a_cells_callable_raises_stops_the_call():
    formula = kalven.Engine().compile("+A1+B2")

    def cells(column, row):
        raise LookupError("no B2")

    for threads in (1, 4):
        with pytest.raises(LookupError, match="no B2"):
            formula.evaluate_rows({"A": numpy.zeros(100_000)},
                                  threads=threads, cells=cells)
    assert formula.evaluate(cells={"B2": 1}) == 1.0


def test_rand_records_run_in_order_on_the_engines_instance():
    count = 50_000
    reference = kalven.Engine(seed=12345)
    expected = reference.calc_many(["@RAND*A1"] * 3, cells={"A1": 1})
    for threads in (1, 4):
        e = kalven.Engine(seed=12345)
        rows = e.compile("@RAND*A1").evaluate_rows(
            {"A": numpy.ones(count)}, threads=threads)
        assert rows.numbers[:3].tolist() == expected
        assert len(set(rows.numbers.tolist())) > count - 10
        # The sequence goes on from the last record.
        after = kalven.Engine(seed=12345)
        after.calc_many(["@RAND"] * count)
        assert e.calc("@RAND") == after.calc("@RAND")


def test_sigint_interrupts_many_records():
    formula = kalven.Engine().compile('+A1&"x"')
    table = {"A": numpy.array(["ab"] * 4_000_000, dtype=object)}
    for threads in (1, 4):
        sent = []
        timer = threading.Timer(0.3, lambda: (sent.append(time.monotonic()),
                                              os.kill(os.getpid(),
                                                      signal.SIGINT)))
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                formula.evaluate_rows(table, threads=threads)
            raised = time.monotonic()
        finally:
            timer.cancel()
        assert sent and raised - sent[0] < 1.0


def test_rows_pickle_with_their_texts(engine):
    import pickle
    rows = engine.compile('+"a"').evaluate_rows({"A": numpy.zeros(2)},
                                                texts=True)
    copy = pickle.loads(pickle.dumps(rows))
    assert isinstance(copy, kalven.Rows)
    assert copy.texts.tolist() == ["A", "A"]
