"""Formulas and their Python values, errors with their offsets."""

import ctypes
import pickle
import math

import pytest

import kalven
from conftest import corpus_formulas

VALUES = [
    ("+10/4", 2.5),
    ("@SUM(2,3)*1.5", 7.5),
    ("-2^2", -4.0),
    ("+7>3", 1.0),
    ("@PI", math.pi),
    # One unit in the last place below 1e198: the engine truncates.
    ("+1E99*1E99", float.fromhex("0x1.ac1677aad4ab0p+657")),
    ('+"ab"&"c"', "ABC"),
    ('+"AB""C"', 'AB"C'),
    ('+""', ""),
    ("@NA", kalven.NA),
    ("+A1", kalven.NA),
    ("+1/0", kalven.ERR),
    ("@SQRT(-1)", kalven.ERR),
    (b"+10/4", 2.5),
]


@pytest.mark.parametrize("formula, value", VALUES)
def test_calc_gives_the_python_value(engine, formula, value):
    result = engine.calc(formula)
    assert type(result) is type(value)
    if isinstance(value, float):
        assert result.hex() == value.hex()
    else:
        assert result == value


def test_text_bytecode_and_check(engine):
    assert engine.text("@PMT(1000,0.01,12)") == "88.848788678"
    assert engine.text("@NA") == "NA"
    assert engine.text('+"x"') == "X"
    assert engine.bytecode("2*(3+4)") == bytes.fromhex(
        "05 02 00 05 03 00 05 04 00 09 04 0B 03")
    assert engine.check("@SUM(1,2)") is None


class _Value(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("number", ctypes.c_double),
                ("text", ctypes.c_char * 242)]


def _loaded_library():
    with open("/proc/self/maps") as maps:
        for line in maps:
            if "libkalven.so" in line:
                return ctypes.CDLL(line.split()[-1])
    raise AssertionError("libkalven.so is not loaded")


def test_calc_and_text_are_the_c_interfaces_bit_for_bit(engine):
    c = _loaded_library()
    handle = ctypes.c_uint16()
    assert c.CE16CREATEINSTANCE(ctypes.byref(handle)) == 0
    try:
        for formula in corpus_formulas():
            v = _Value()
            assert c.kalven_evaluate(handle, formula.encode(),
                                     ctypes.byref(v)) == 0
            text = v.text.decode("ascii")
            assert engine.text(formula) == text
            expected = {1: v.number, 2: text, 3: kalven.NA,
                        4: kalven.ERR}[v.kind]
            result = engine.calc(formula)
            if v.kind == 1:
                assert result.hex() == expected.hex(), formula
            else:
                assert result == expected, formula
    finally:
        c.CE16DESTROYINSTANCE(handle)


COMPILE_ERRORS = [
    ("+1+*2", 3, "operand expected"),
    ("+(1+2", 5, "missing closing parenthesis"),
    ("@IF(1,2)", 7, "wrong number of arguments"),
    ("@FOO(1)", 0, "unknown function"),
    ("abc", 0, "not a formula"),
    ("", 0, "the text is empty"),
    ("+1\0+2", 2, "contains a NUL byte"),
    ('+"ä€"', 3, "U+20AC EURO SIGN cannot be written in code page 1004"),
    ("+1+" + "1" * 300, 242, "formula too long"),
]


@pytest.mark.parametrize("formula, offset, reason", COMPILE_ERRORS)
def test_compile_errors_have_offset_reason_and_formula(engine, formula,
                                                       offset, reason):
    for call in (engine.calc, engine.text, engine.bytecode, engine.check):
        with pytest.raises(kalven.CompileError) as caught:
            call(formula)
        error = caught.value
        assert isinstance(error, ValueError)
        assert (error.offset, error.reason) == (offset, reason)
        assert error.formula is formula


def test_engine_errors_have_code_and_text(engine, capfd, caplog):
    with pytest.raises(kalven.EngineError) as caught:
        engine.calc("@SUM(" + ",".join(["1"] * 62) + ")")
    assert isinstance(caught.value, RuntimeError)
    assert (caught.value.code, caught.value.text) == (
        15, "evaluation stack full")
    # The engine's message is a record of the logger kalven, not a line on
    # standard error.
    assert capfd.readouterr().err == ""
    [record] = [r for r in caplog.records if r.name == "kalven"]
    assert record.levelname == "ERROR"
    assert "internal error code is 15" in record.getMessage()
    assert (record.kalven_caption, record.kalven_alarm,
            record.kalven_style) == ("Vireo Spreadsheet Cell Engine", 1, 0x40)
    assert engine.calc("+1+1") == 2.0  # the instance stays usable


@pytest.mark.parametrize("formula", [10, None, bytearray(b"+1"), ["+1"]])
def test_a_formula_that_is_not_str_or_bytes_is_a_type_error(engine,
                                                            formula):
    with pytest.raises(TypeError):
        engine.calc(formula)


def test_a_closed_engine_answers_no_instance():
    with kalven.Engine() as e:
        assert e.calc("+1") == 1.0
    assert repr(e) == "<kalven.Engine, closed>"
    with pytest.raises(kalven.EngineError) as caught:
        e.calc("+1")
    assert caught.value.code == 70
    e.close()  # closing twice is harmless


def test_engines_are_freed_when_collected():
    # More engines than there can be instances at once (65534).
    for _ in range(70000):
        assert kalven.Engine().calc("+1") == 1.0


def test_singletons_function_list_and_version():
    assert (repr(kalven.NA), repr(kalven.ERR)) == ("kalven.NA", "kalven.ERR")
    assert (str(kalven.NA), str(kalven.ERR)) == ("NA", "ERR")
    c = _loaded_library()
    c.kalven_function_count.restype = ctypes.c_size_t
    c.kalven_version.restype = ctypes.c_char_p
    functions = kalven.functions()
    assert len(functions) == c.kalven_function_count()
    assert all(isinstance(f, kalven.Function) for f in functions)
    assert {"@PMT(", "@PI"} <= {f.name for f in functions}
    assert kalven.__version__ == c.kalven_version().decode()


def test_a_compile_error_quotes_80_characters_of_its_text(engine):
    long = "+1+" + "2" * 10_000_000
    with pytest.raises(kalven.CompileError) as caught:
        engine.calc(long)
    message = str(caught.value)
    assert message == ("formula too long at offset 242 of '+1+"
                       + "2" * 77 + "'...")
    assert caught.value.formula is long
    short = kalven.CompileError("+1+", 3, "formula ends too early")
    assert str(short) == "formula ends too early at offset 3 of '+1+'"
    assert str(kalven.CompileError(b"\xff" * 81, 0, "x")).endswith("'...")


# Habits of other spreadsheets and the hint a CompileError carries.
HINTS = [
    ("=2*3", "formulas begin with + or @: +2*3"),
    ("@SUM(A1:A3)", "ranges are written A1..A3: @SUM(A1..A3)"),
    ("+1+", None),
]


@pytest.mark.parametrize("formula, hint", HINTS)
def test_a_compile_error_carries_the_hint(engine, formula, hint):
    with pytest.raises(kalven.CompileError) as caught:
        engine.calc(formula)
    assert caught.value.hint == hint
    if hint:
        assert str(caught.value).endswith(f" ({hint})")
    [many] = engine.calc_many([formula], threads=2)
    assert many == caught.value and many.hint == hint
    assert pickle.loads(pickle.dumps(many)).hint == hint


def test_running_out_of_instances_says_so():
    engines = []
    try:
        with pytest.raises(kalven.EngineError) as caught:
            for _ in range(40000):
                engines.append(kalven.Engine())
        assert len(engines) > 32700  # (of 32767, some of them the tests')
        assert (caught.value.code, caught.value.text) == (
            70, "no instance handle free")
        assert "no instance handle free" in str(caught.value)
    finally:
        for e in engines:
            e.close()
    assert kalven.Engine().calc("+1") == 1.0
