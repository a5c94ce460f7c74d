"""The Python package beside the C interface, on the benchmark corpus.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--check]

Times, per formula, over about 10^5 formulas (the corpus repeated):
kalven_evaluate through the C interface (a loop inside the extension, the
baseline), Engine.calc called once per formula, Engine.calc_many on str and
on bytes (the difference is the conversion to the code page), and
calc_many on 4 threads. Then, per cell, @SUM(A1..A1000) through calc_many
with the cells of a mapping (on 1 and 4 threads) and of a callable. Each
figure is the median of the repetitions, which run one after the other,
every kind in turn. Build in Release for the figures of bench/README.md.

--check fails (exit status 1) when calc_many costs more than 1.5 times the
C interface per formula, or, with --check-threads, when calc_many on 4
threads is less than 2 times faster than on 1.
"""

import argparse
import pathlib
import statistics
import sys
import time

import kalven
from kalven import _kalven

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus.tsv"
CALC_MANY_TARGET = 1.5  # calc_many / C interface, per formula
THREADS_TARGET = 2.0  # calc_many on 4 threads / on 1, speed
RANGE_CELLS = 1000  # the cells of the range the cells figures sum


def corpus():
    lines = CORPUS.read_text(encoding="ascii").splitlines()
    return [line.split("\t")[0] for line in lines if line]


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--formulas", type=int, default=100_000)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--check-threads", action="store_true")
    args = parser.parse_args()

    formulas = corpus()
    rounds = max(1, args.formulas // len(formulas))
    batch = formulas * rounds
    batch_bytes = [f.encode("ascii") for f in batch]
    encoded = [f.encode("ascii") for f in formulas]
    engine = kalven.Engine()
    assert engine.calc_many(batch) == engine.calc_many(batch, threads=4)

    def calc_each():
        calc = engine.calc
        for f in batch:
            calc(f)

    kinds = {
        "C interface (kalven_evaluate)":
            lambda: _kalven._time_c_interface(encoded, rounds),
        "calc, one call a formula": lambda: timed(calc_each),
        "calc_many, str": lambda: timed(lambda: engine.calc_many(batch)),
        "calc_many, bytes":
            lambda: timed(lambda: engine.calc_many(batch_bytes)),
        "calc_many, str, 4 threads":
            lambda: timed(lambda: engine.calc_many(batch, threads=4)),
    }
    times = {name: [] for name in kinds}
    for _ in range(args.repetitions):
        for name, run in kinds.items():
            times[name].append(run())
    ns = {name: statistics.median(t) / len(batch) * 1e9
          for name, t in times.items()}

    cells = {f"A{row}": float(row) for row in range(1, RANGE_CELLS + 1)}
    sums = [f"@SUM(A1..A{RANGE_CELLS})"] * max(1, rounds)
    mapped = kalven.Engine(cells=cells)

    def constant(column, row):
        return 1.5

    cell_kinds = {
        "mapping": lambda: timed(lambda: mapped.calc_many(sums)),
        "mapping, 4 threads":
            lambda: timed(lambda: mapped.calc_many(sums, threads=4)),
        "callable":
            lambda: timed(lambda: engine.calc_many(sums, cells=constant)),
    }
    cell_times = {name: [] for name in cell_kinds}
    for _ in range(args.repetitions):
        for name, run in cell_kinds.items():
            cell_times[name].append(run())

    print(f"kalven {kalven.__version__}: {len(batch)} formulas "
          f"({len(formulas)} corpus lines x {rounds}), "
          f"median of {args.repetitions}")
    for name, value in ns.items():
        print(f"  {name:32} {value:8.0f} ns/formula")
    c = ns["C interface (kalven_evaluate)"]
    many = ns["calc_many, str"]
    ratio = many / c
    speedup = many / ns["calc_many, str, 4 threads"]
    print(f"  calc_many / C interface          {ratio:8.2f}   "
          f"(target <= {CALC_MANY_TARGET})")
    print(f"  calc / C interface               "
          f"{ns['calc, one call a formula'] / c:8.2f}")
    print(f"  conversion of str (str - bytes)  "
          f"{many - ns['calc_many, bytes']:8.0f} ns/formula")
    print(f"  4 threads / 1 thread, speed      {speedup:8.2f}   "
          f"(target >= {THREADS_TARGET})")
    print(f"@SUM of {RANGE_CELLS} cells, calc_many ({len(sums)} formulas):")
    for name, t in cell_times.items():
        per_cell = statistics.median(t) / (len(sums) * RANGE_CELLS) * 1e9
        print(f"  cells of a {name:21} {per_cell:8.1f} ns/cell")

    failed = []
    if args.check and ratio > CALC_MANY_TARGET:
        failed.append(f"calc_many costs {ratio:.2f} x the C interface")
    if args.check_threads and speedup < THREADS_TARGET:
        failed.append(f"4 threads are only {speedup:.2f} x faster")
    for f in failed:
        print("python_bench: " + f, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
