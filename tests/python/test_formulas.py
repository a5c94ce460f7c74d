"""Prepared formulas: Engine.compile, Formula.references, Formula.evaluate at
any cell, pickling."""

import gc
import pickle
import weakref

import pytest

import kalven

# (text, compile cell, current cell, the text that names the moved cells)
MOVED = [
    ("+A1*2", "A1", "A5", "+A5*2"),
    ("+$A$1*B1", "A1", "C3", "+$A$1*D3"),
    ("+A$1+$A1", "A1", "B4", "+B$1+$A4"),
    ("@SUM(A1..B2)", "A1", "C3", "@SUM(C3..D4)"),
    ("+A4+1", "B5", "B6", "+A5+1"),
    ("+A1", "B2", "A1", "+IV8192"),  # moved past A and row 1: round again
    ('@IF(A1>1,"big",B1)', "A1", "A2", '@IF(A2>1,"big",B2)'),
]

CELLS = {f"{c}{r}": float(10 * i + r) for i, c in enumerate("ABCD")
         for r in range(1, 8)}
CELLS.update({"IV8192": 77.0, "B4": "text", "A6": kalven.NA})


@pytest.mark.parametrize("text,compiled_at,at,moved", MOVED)
def test_a_formula_at_another_cell_is_its_moved_text(engine, text,
                                                     compiled_at, at, moved):
    formula = engine.compile(text, at=compiled_at)
    assert formula.at == compiled_at and formula.text == text
    assert formula.evaluate(cells=CELLS, at=at) == engine.calc(
        moved, cells=CELLS)
    # At its own cell it is the text itself, as written there.
    assert formula.evaluate(cells=CELLS) == engine.calc(text, cells=CELLS)


def test_the_current_cell_is_a_name_or_a_column_and_row(engine):
    formula = engine.compile_at("+B2", "$B$2")
    assert formula.evaluate(cells=CELLS, at=(3, 5)) == CELLS["D5"]
    assert formula.evaluate(cells=CELLS, at="d5") == CELLS["D5"]
    for bad in ("A0", "IW1", "A8193", "A", (256, 1), (0, 0)):
        with pytest.raises(ValueError):
            formula.evaluate(at=bad)
    for bad in (5, ("A", 1), 1.5):
        with pytest.raises(TypeError):
            formula.evaluate(at=bad)
    with pytest.raises(ValueError):
        engine.compile("+A1", at="A9999")


def test_the_engine_cells_are_read_unless_a_call_gives_its_own():
    e = kalven.Engine(cells={"A3": 4})
    formula = e.compile("+A1*2")
    assert formula.evaluate(at="A3") == 8.0
    assert formula.evaluate(at="A3", cells={"A3": 5}) == 10.0
    assert formula.evaluate(at="A3", cells=lambda c, r: r) == 6.0
    assert kalven.Engine().compile("+A1").evaluate() is kalven.NA


def test_references_are_resolved_at_the_compile_cell(engine):
    # Each distinct one once, as the text names them at its compile cell.
    formula = engine.compile_at("+$A$1*B1+@SUM(C1..D$3)+B1", "B2")
    assert formula.references == [
        kalven.Reference("$A$1", "$A$1"), kalven.Reference("B1", "B1"),
        kalven.Reference("C1", "D$3")]
    assert [str(r) for r in formula.references] == ["$A$1", "B1",
                                                    "C1..D$3"]
    assert engine.compile("@PI*2").references == []
    # A range written from its bottom right corner has its corners in order.
    assert engine.compile("@SUM(B3..A1)").references == [
        kalven.Reference("A1", "B3")]


def test_a_formula_is_its_texts_bytecode_and_knows_rand(engine):
    assert engine.compile("2*(3+4)").bytecode() == engine.bytecode("2*(3+4)")
    assert engine.compile("@RAND*2").calls_random
    assert not engine.compile('+"@RAND"').calls_random
    assert repr(engine.compile("+A1")) == "kalven.Formula('+A1')"
    assert repr(engine.compile("+A1", at="B3")) \
        == "kalven.Formula('+A1', at='B3')"


def test_a_text_that_does_not_compile_raises_as_check_does(engine):
    with pytest.raises(kalven.CompileError) as raised:
        engine.compile("=SUM(A1:A3)")
    assert raised.value.offset == 0 and raised.value.hint
    with pytest.raises(kalven.CompileError) as raised:
        engine.compile('+"€"')
    assert raised.value.offset == 2
    with pytest.raises(TypeError):
        engine.compile(5)


def test_a_formula_pickles_as_its_engine_text_and_cell():
    # Settings, function mode and cells: A1 compiled at A3 and run at C4
    # is C2.
    e = kalven.Engine(decimal=",", list_separator=";", functions="complete",
                      cells={"C2": 2.5})
    formula = e.compile_at('@SUM(A1;1,5)+@LENGTH(@LEFT("abc";2))', "A3")
    copy = pickle.loads(pickle.dumps(formula))
    assert repr(copy) == repr(formula)
    assert copy.engine.settings == e.settings
    assert copy.evaluate(at="C4") == formula.evaluate(at="C4") == 6.0
    # Formulas of one engine share one engine again.
    a, b = pickle.loads(pickle.dumps([formula, e.compile("+A1")]))
    assert a.engine is b.engine


def test_a_formula_runs_on_its_engine_and_is_collected_with_it():
    e = kalven.Engine()
    formula = e.compile("+A1+1")
    e.close()
    with pytest.raises(kalven.EngineError) as raised:
        formula.evaluate()
    assert raised.value.code == 70

    # A cells callable that holds a formula of its engine: a cycle.
    holder = {}
    engine = kalven.Engine(cells=lambda column, row: holder["f"].text)
    holder["f"] = engine.compile("+A1")
    gone = weakref.ref(engine)
    del engine, holder
    gc.collect()
    assert gone() is None


def test_a_cells_callable_cannot_run_a_formula_of_its_engine():
    box = {}

    def cells(column, row):
        return box["f"].evaluate(at="B1")

    e = kalven.Engine(cells=cells)
    box["f"] = e.compile("+A1")
    with pytest.raises(RuntimeError):
        box["f"].evaluate()
