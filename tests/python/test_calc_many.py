"""calc_many: in order, equal to calc, on any number of threads; one
Engine shared by Python threads."""

import os
import signal
import threading
import time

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


@pytest.mark.parametrize("formulas", ["+1+1", b"+1+1", bytearray(b"+1")])
def test_one_text_is_not_formulas(engine, formulas):
    with pytest.raises(TypeError, match="put it in a list"):
        engine.calc_many(formulas)


def test_a_bad_item_of_a_list_is_refused_before_any_runs(engine):
    ran = []

    def cells(column, row):
        ran.append(row)
        return 1

    with pytest.raises(TypeError, match="not int"):
        engine.calc_many(["+A1"] * 5000 + [5], cells=cells)
    assert ran == []
    # Another iterable is taken block by block: the item fails when reached.
    with pytest.raises(TypeError, match="not NoneType"):
        engine.calc_many(iter(["+1"] * 5000 + [None]))


def test_a_long_batch_goes_by_blocks_and_gives_calc_many_of_the_parts(
        engine):
    formulas = corpus_formulas()
    parts = [engine.calc_many(formulas, threads=t) for t in (1, 4)]
    generated = (f for _ in range(40) for f in formulas)
    assert engine.calc_many(generated, threads=3) == parts[0] * 40
    assert parts[0] == parts[1]


RAND_BATCH = ["@RAND", "+1+1", "@RAND*2", "@rand+@RAND"] * 4


def test_rand_runs_in_order_on_the_engines_instance():
    # A fresh engine starts from the library's seed: every threads gives
    # the one thread's values, and the next call goes on with the sequence.
    reference = kalven.Engine()
    first = reference.calc_many(RAND_BATCH, threads=1)
    second = reference.calc_many(RAND_BATCH, threads=1)
    assert first != second
    for trial in range(400):
        threads = 2 + trial % 7
        e = kalven.Engine()
        assert e.calc_many(RAND_BATCH, threads=threads) == first
        assert e.calc_many(RAND_BATCH, threads=1) == second


def test_sigint_interrupts_a_long_batch():
    formulas = ["@SUM(1,2,3)*@PI"] * 5_000_000
    for threads in (1, 4):
        sent = []
        timer = threading.Timer(0.3, lambda: (sent.append(time.monotonic()),
                                              os.kill(os.getpid(),
                                                      signal.SIGINT)))
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                kalven.Engine().calc_many(formulas, threads=threads)
            raised = time.monotonic()
        finally:
            timer.cancel()
        # The batch takes seconds; the interrupt comes between two blocks
        # of some milliseconds.
        assert raised - sent[0] < 1.0


def test_the_workers_have_the_engines_function_mode():
    e = kalven.Engine(functions="complete")
    formulas = ['@LEFT("ABC",2)', "@ISERR(1/0)"] * 2000
    assert e.calc_many(formulas, threads=4) == ["AB", 1.0] * 2000
    assert kalven.Engine().calc_many(formulas, threads=4) == [
        kalven.NA] * 4000
