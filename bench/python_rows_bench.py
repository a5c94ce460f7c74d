"""Formula.evaluate_rows on NumPy columns beside kalven_run_rows in C.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_rows_bench.py \
        [--check] [--check-threads]

Times, per record, over 10^6 seeded records of three float64 columns (both
signs, up to 1000, two decimals, as bench/rows_bench.cpp makes them):
kalven_run_rows of +A1*B1+C1 through the C interface (a loop inside the
extension into arrays made once: the baseline), Formula.evaluate_rows on 1
and on 4 threads, and kalven.evaluate_frame on a DataFrame of the same
columns; then evaluate_rows and the C interface for a mix of formulas. Each
figure is the median of the repetitions, which run one after the other,
every kind in turn. Build in Release for the figures of bench/README.md.

--check fails (exit status 1) when evaluate_rows on one thread costs more
than 1.3 times the C interface per record, or, with --check-threads, when 4
threads are less than 2.5 times faster than 1.
"""

import argparse
import os
import statistics
import sys
import time

import numpy

import kalven
from kalven import _kalven

ROWS_TARGET = 1.3  # evaluate_rows / kalven_run_rows, per record
THREADS_TARGET = 2.5  # evaluate_rows on 4 threads / on 1, speed
FORMULA = "+A1*B1+C1"
MIX = ["@SUM(A1..C1)", "@IF(A1>B1,A1-B1,C1)", "+A1<B1#AND#C1>=0",
       "@ROUND(A1*B1,2)", "+A1/B1", "@MAX(A1..C1)-@MIN(A1..C1)"]


def columns(count):
    random = numpy.random.default_rng(27)
    return [numpy.round(random.uniform(-1000, 1000, count) * 100) / 100
            for _ in range(3)]


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def median_ns(runs, repetitions, count):
    times = {name: [] for name in runs}
    for _ in range(repetitions):
        for name, run in runs.items():
            times[name].append(run())
    return {name: statistics.median(t) / count * 1e9
            for name, t in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--check-threads", action="store_true")
    args = parser.parse_args()

    import pandas
    a, b, c = columns(args.records)
    table = {"A": a, "B": b, "C": c}
    frame = pandas.DataFrame({"price": a, "qty": b, "fee": c})
    engine = kalven.Engine()
    formula = engine.compile(FORMULA)
    one = formula.evaluate_rows(table)
    four = formula.evaluate_rows(table, threads=4)
    assert (one.numbers == four.numbers).all()
    assert (one.kinds == four.kinds).all()

    ns = median_ns({
        "C interface (kalven_run_rows)":
            lambda: _kalven._time_c_rows(FORMULA.encode(), [a, b, c], 1),
        "evaluate_rows": lambda: timed(lambda: formula.evaluate_rows(table)),
        "evaluate_rows, 4 threads":
            lambda: timed(lambda: formula.evaluate_rows(table, threads=4)),
        "evaluate_frame":
            lambda: timed(lambda: kalven.evaluate_frame(frame, formula)),
    }, args.repetitions, args.records)
    mix = {}
    for text in MIX:
        f = engine.compile(text)
        mix[text] = median_ns({
            "c": lambda: _kalven._time_c_rows(text.encode(), [a, b, c], 1),
            "rows": lambda: timed(lambda: f.evaluate_rows(table)),
        }, max(3, args.repetitions // 3), args.records)

    load = os.getloadavg()
    print(f"kalven {kalven.__version__}: {FORMULA} over {args.records} "
          f"records, median of {args.repetitions}; load average "
          f"{load[0]:.2f} {load[1]:.2f} {load[2]:.2f} on "
          f"{os.cpu_count()} processors")
    for name, value in ns.items():
        print(f"  {name:32} {value:8.2f} ns/record")
    c = ns["C interface (kalven_run_rows)"]
    ratio = ns["evaluate_rows"] / c
    speedup = ns["evaluate_rows"] / ns["evaluate_rows, 4 threads"]
    print(f"  evaluate_rows / C interface      {ratio:8.2f}   "
          f"(target <= {ROWS_TARGET})")
    print(f"  4 threads / 1 thread, speed      {speedup:8.2f}   "
          f"(target >= {THREADS_TARGET})")
    print(f"  evaluate_frame / evaluate_rows   "
          f"{ns['evaluate_frame'] / ns['evaluate_rows']:8.2f}")
    print("a mix of formulas, evaluate_rows / C interface, ns/record:")
    for text, figures in mix.items():
        print(f"  {text:28} {figures['rows']:7.2f} / {figures['c']:7.2f}"
              f" = {figures['rows'] / figures['c']:5.2f}")

    failed = []
    if args.check and ratio > ROWS_TARGET:
        failed.append(f"evaluate_rows costs {ratio:.2f} x the C interface")
    if args.check_threads and speedup < THREADS_TARGET:
        failed.append(f"4 threads are only {speedup:.2f} x faster")
    for f in failed:
        print("python_rows_bench: " + f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
