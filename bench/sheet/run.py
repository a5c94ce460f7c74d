#!/usr/bin/env python3
"""Runs kalven_sheet_bench and HyperFormula on the same sheets, one after the
other in one run, and prints each figure beside its peer's with the ratio.

    bench/sheet/run.py [BUILD]   (BUILD: a build with -DKALVEN_BUILD_BENCH=ON,
                                  Release; build-bench by default)

HyperFormula comes from npm: `npm ci --prefix bench/sheet` (done here when
its node_modules is missing). Goals: the chain sheet's build and change at
most 0.1 x HyperFormula's buildFromArray and setCellContents; the full sheet
of numbers at most 64 bytes a cell.
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PAIRS = [
    ('chain sheet, build', 'BM_chain_build', 'chain_build', 0.1),
    ('chain sheet, change A1', 'BM_chain_change', 'chain_change', 0.1),
    ('@SUM grid, build', 'BM_sum_grid_build', 'sum_grid_build', None),
    ('@SUM grid, change A1', 'BM_sum_grid_change', 'sum_grid_change',
     None),
]


def native_figures(build):
    program = os.path.join(build, 'bench', 'kalven_sheet_bench')
    out = subprocess.run(
        [program, '--benchmark_format=json', '--benchmark_repetitions=5',
         '--benchmark_report_aggregates_only=true'],
        check=True, capture_output=True, text=True,
        env=dict(os.environ, KALVEN_PROFILE='')).stdout
    figures = {}
    for b in json.loads(out)['benchmarks']:
        name = b['run_name'].split('/')[0]
        if b.get('aggregate_name') == 'median' or 'memory' in name:
            figures.setdefault(name, b)
    return figures


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, 'build-bench')
    if not os.path.isdir(os.path.join(HERE, 'node_modules', 'hyperformula')):
        subprocess.run(['npm', 'ci', '--prefix', HERE, '--no-audit',
                        '--no-fund'], check=True)
    native = native_figures(build)
    peer = json.loads(subprocess.run(
        ['node', os.path.join(HERE, 'bench.js')], check=True,
        capture_output=True, text=True).stdout)
    print('%-24s %12s %14s %8s %6s' % ('', 'kalven ms', 'HyperFormula',
                                       'ratio', 'goal'))
    failed = False
    for label, ours, theirs, goal in PAIRS:
        mine = native[ours]['real_time']
        ratio = mine / peer[theirs]
        met = goal is None or ratio <= goal
        failed = failed or not met
        print('%-24s %12.1f %14.1f %8.3f %6s' % (
            label, mine, peer[theirs], ratio,
            '-' if goal is None else ('met' if met else 'MISSED')))
    for name, label in [('BM_memory_full_sheet_of_numbers',
                         'full sheet of numbers'),
                        ('BM_memory_chain_sheet', 'chain sheet')]:
        per_cell = native[name]['bytes_per_cell']
        line = '%-24s %12.1f bytes a cell' % (label, per_cell)
        if 'numbers' in name:
            met = per_cell <= 64
            failed = failed or not met
            line += ' (goal 64: %s)' % ('met' if met else 'MISSED')
        print(line)
    print('load average: %.2f %.2f %.2f' % os.getloadavg())
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
