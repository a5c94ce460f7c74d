// The kalven package against HyperFormula on the benchmark corpus
// (bench/corpus.tsv), side by side in one Node process, and against the
// native C interface's figure, which the native kalven_bench measures in the
// same session (its BM_engine_all, CE16CALCNOW on every line).
//
//     npm ci --prefix wasm/bench
//     node wasm/bench/bench.js [--native build-bench/bench/kalven_bench] [--package build-wasm/package]
//
// Per formula: the package's calc on the engine's text of each line, and
// HyperFormula on the spreadsheet text of the same line; each, after a
// second of warming up, the median of 7 runs of at least half a second. Goal: the package at most 0.1 x
// HyperFormula.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

import { HyperFormula } from 'hyperformula';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..', '..');
const { values: options } = parseArgs({
    options: {
        native: { type: 'string' },
        package: { type: 'string', default: path.join(root, 'build-wasm', 'package') },
        runs: { type: 'string', default: '7' },
    },
});
const runs = Number(options.runs);

const corpus = readFileSync(path.join(root, 'bench', 'corpus.tsv'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
        const [engine, , spreadsheet] = line.split('\t');
        return { engine, spreadsheet };
    });

// The median over `runs` runs of the time per call of `each` over the list,
// each run repeating the list for at least half a second.
function perFormula(list, each) {
    // Warm up for a second: V8 compiles WebAssembly quickly first and
    // optimises a function only once it has run a while.
    const warm = process.hrtime.bigint();
    while (process.hrtime.bigint() - warm < 1_000_000_000n) for (const item of list) each(item);
    const times = [];
    for (let r = 0; r < runs; r++) {
        let calls = 0;
        const start = process.hrtime.bigint();
        let elapsed = 0n;
        do {
            for (const item of list) each(item);
            calls += list.length;
            elapsed = process.hrtime.bigint() - start;
        } while (elapsed < 500_000_000n);
        times.push(Number(elapsed) / calls);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}

const { createEngine, NA, ERR } = await import(pathToFileURL(path.join(options.package, 'index.js')).href);
const engine = await createEngine();
let sink = 0;
const kalven = perFormula(corpus, ({ engine: formula }) => {
    const v = engine.calc(formula);
    sink += typeof v === 'number' ? v : 1;
});

// HyperFormula evaluates a formula as a cell's contents: set A1, read A1
// (the figure of 19-27 us the package was held against). Its
// calculateFormula evaluates a text outside the sheet and keeps the parse of
// every text it has seen, so it is timed twice: on texts it has parsed (the
// corpus over and over: parsing skipped, which the package never does) and
// on new texts (each line with "+0*n" appended, n counting up).
const hf = HyperFormula.buildEmpty({ licenseKey: 'gpl-v3' });
const sheet = hf.getSheetId(hf.addSheet('bench'));
const a1 = { sheet, row: 0, col: 0 };
const hyperCell = perFormula(corpus, ({ spreadsheet }) => {
    hf.setCellContents(a1, [[spreadsheet]]);
    const v = hf.getCellValue(a1);
    sink += typeof v === 'number' ? v : 1;
});
const hyperParsed = perFormula(corpus, ({ spreadsheet }) => {
    const v = hf.calculateFormula(spreadsheet, sheet);
    sink += typeof v === 'number' ? v : 1;
});
let n = 0;
const hyperNew = perFormula(corpus, ({ spreadsheet }) => {
    const v = hf.calculateFormula(`${spreadsheet}+0*${n++}`, sheet);
    sink += typeof v === 'number' ? v : 1;
});

// How many lines the two agree on, to HyperFormula's own rounding.
let agree = 0;
for (const { engine: formula, spreadsheet } of corpus) {
    const ours = engine.calc(formula);
    const theirs = hf.calculateFormula(spreadsheet, sheet);
    if (typeof ours === 'number' && typeof theirs === 'number') {
        if (Math.abs(ours - theirs) <= 1e-9 * Math.max(1, Math.abs(ours))) agree++;
    } else if (ours !== NA && ours !== ERR && ours === theirs) {
        agree++;
    }
}

// The native figure: kalven_bench's median of BM_engine_all per formula.
function nativeFigure(program) {
    const folder = mkdtempSync(path.join(tmpdir(), 'kalven-bench-'));
    try {
        const out = path.join(folder, 'native.json');
        execFileSync(
            program,
            [
                '--benchmark_filter=^BM_engine_all$',
                '--benchmark_repetitions=5',
                '--benchmark_report_aggregates_only=true',
                `--benchmark_out=${out}`,
                '--benchmark_out_format=json',
            ],
            { stdio: ['ignore', 'ignore', 'inherit'] }
        );
        const report = JSON.parse(readFileSync(out, 'utf8'));
        const median = report.benchmarks.find((b) => b.aggregate_name === 'median');
        const unit = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[median.time_unit];
        return (median.real_time * unit) / median.formulas;
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

const candidates = [options.native, path.join(root, 'build-bench', 'bench', 'kalven_bench'), path.join(root, 'build', 'bench', 'kalven_bench')];
const program = candidates.find((p) => p && existsSync(p));
const native = program ? nativeFigure(program) : undefined;

const ratio = (x) => (kalven / x).toFixed(3);
const line = (label, ns, extra = '') => console.log(`  ${label.padEnd(52)} ${ns.toFixed(0).padStart(6)} ns  ${extra}`);
console.log(
    `Per formula, ${corpus.length} corpus lines, medians of ${runs} runs ` +
        `(Node ${process.versions.node}, HyperFormula ${HyperFormula.version}):`
);
line('kalven package, calc', kalven);
if (native !== undefined) line(`native C interface (${path.relative(root, program)})`, native, `package / native ${ratio(native)}`);
else line('native C interface: no kalven_bench (-DKALVEN_BUILD_BENCH=ON, --native)', NaN);
line("HyperFormula, a cell's contents set and read", hyperCell, `package / HyperFormula ${ratio(hyperCell)} (goal at most 0.1)`);
line('HyperFormula, calculateFormula on new texts', hyperNew, `package / HyperFormula ${ratio(hyperNew)}`);
line('HyperFormula, calculateFormula on texts it has parsed', hyperParsed, `package / HyperFormula ${ratio(hyperParsed)}`);
console.log(`HyperFormula agrees with the engine on ${agree} of ${corpus.length} lines (to 1e-9)`);
if (!Number.isFinite(sink)) console.log('');
