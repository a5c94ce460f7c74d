"""calc_many: in order, equal to calc, on any number of threads; one
Engine shared by Python threads."""

import threading

import pytest

import kalven
from conftest import corpus_formulas

STACK_FULL = "@SUM(" + ",".join(["1"] * 62) + ")"
FAILING = ["+1+*2", "abc", '+"€"', "+1\0", STACK_FULL]


def batch():
    """The corpus and failing formulas, about 10^4 of them, mixed."""
    formulas = corpus_formulas() + FAILING + ['+"é"&"x"', b"+2*3", "@NA"]
    return formulas * 180


def calc_each(engine, formulas):
    values = []
    for f in formulas:
        try:
            values.append(engine.calc(f))
        except (kalven.CompileError, kalven.EngineError) as error:
            values.append(error)
    return values


def test_calc_many_is_calc_item_by_item_on_1_and_4_threads(engine):
    formulas = batch()
    expected = calc_each(engine, formulas)
    assert engine.calc_many(formulas) == expected
    assert engine.calc_many(formulas, threads=4) == expected
    failed = engine.calc_many(FAILING, threads=4)
    assert [type(v) for v in failed] == [kalven.CompileError] * 4 + [
        kalven.EngineError]
    assert failed[0].formula is FAILING[0] and failed[0].offset == 3


def test_calc_many_takes_any_iterable_and_checks_its_arguments(engine):
    assert engine.calc_many(f"+{i}*2" for i in range(3)) == [0.0, 2.0, 4.0]
    assert engine.calc_many([], threads=8) == []
    assert engine.calc_many(["+1"], threads=8) == [1.0]
    with pytest.raises(TypeError):
        engine.calc_many(["+1", 2])
    with pytest.raises(TypeError):
        engine.calc_many(5)
    with pytest.raises(ValueError):
        engine.calc_many(["+1"], threads=0)


def test_worker_instances_have_the_engines_settings():
    e = kalven.Engine(decimal=",", list_separator=";")
    assert e.calc_many(["@SUM(1,5;2)"] * 1000, threads=4) == [3.5] * 1000


def test_one_engine_from_several_python_threads(engine):
    formulas = batch()
    expected = calc_each(engine, formulas)
    results = {}

    def run(name):
        if name % 2:
            results[name] = engine.calc_many(formulas, threads=2)
        else:
            results[name] = calc_each(engine, formulas)

    threads = [threading.Thread(target=run, args=(n,)) for n in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(results[n] == expected for n in range(6))


def test_closing_while_another_thread_runs_ends_cleanly():
    e = kalven.Engine()
    formulas = corpus_formulas() * 2000
    results = []

    def run():
        try:
            results.append(len(e.calc_many(formulas, threads=2)))
        except kalven.EngineError as error:  # closed before it began
            results.append(error.code)

    worker = threading.Thread(target=run)
    worker.start()
    e.close()
    worker.join()
    assert results[0] in (len(formulas), 70)
    with pytest.raises(kalven.EngineError):
        e.calc("+1")
