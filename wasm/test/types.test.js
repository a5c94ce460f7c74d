// index.d.ts: a program written against the interface type-checks with
// TypeScript's strict settings, and a call the interface does not offer is
// refused.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { packageDir } from './package.js';

const tsc = path.join(path.dirname(fileURLToPath(import.meta.url)), 'node_modules', 'typescript', 'bin', 'tsc');

const program = `
import {
    createEngine, createSheet, NA, ERR, Kind, CompileError, EngineError, type Sheet, type CsvReport,
    type Value, type FunctionInfo, type Settings, type Formula, type Rows, type Reference,
} from 'kalven';

const e = await createEngine({
    decimal: ',', listSeparator: ';', thousands: '.', functions: 'complete', seed: 0x1e32321e,
    cells: { A1: 5, B2: 'text', C3: NA },
});
const value: Value = e.calc('+10/4');
if (typeof value === 'number') console.log(value.toFixed(2));
else if (typeof value === 'string') console.log(value.toUpperCase());
else if (value === NA) console.log(value.kind === 'na');
else console.log(value.kind === 'err', value === ERR, String(value));
const text: string = e.text('@PMT(1000;0,01;12)', { cells: { A1: 1 } });
const bytes: Uint8Array = e.bytecode('2*(3+4)');
const list: FunctionInfo[] = e.functions();
const computed: boolean = list[0].computedFaithful && list[0].computedComplete;
const settings: Settings = e.settings;
const { decimal, listSeparator, thousands, functions } = settings;
const mode: 'faithful' | 'complete' = functions;
try {
    e.calc('+1+*2');
} catch (error) {
    if (error instanceof CompileError) console.log(error.offset, error.reason, error.formula, error.hint?.length);
    if (error instanceof EngineError) console.log(error.code, error.text, error.engineMessage);
}
for (const v of e.calcMany(['+1', '=1'], { cells: (column, row) => column + row })) {
    if (v instanceof Error) console.log(v.message);
    else console.log(typeof v === 'object' ? v.kind : v);
}
const problem: CompileError | EngineError | RangeError | null = e.check('+1');
e.seedRandom(0);
await createEngine({ cells: (column: number, row: number) => (column === 0 && row === 1 ? 5 : null) });
await createEngine({ cells: new Map([['A1', 5]]) });
await createEngine(settings);
console.log(text, bytes.length, list[0].signature, decimal, listSeparator, thousands, mode, computed, problem, e.version);
console.log(JSON.stringify({ v: NA }));
const total: Formula = e.compile('+A1*B1+C1', { column: 0, row: 1 });
const moved: Value = total.run('A5', { cells: null });
const rows: Rows = total.runRows({ A: new Float64Array(2), B: [1, 2], c: ['x', NA] }, { texts: 'strings' });
const kinds: Uint8Array = rows.kinds;
if (kinds[0] === Kind.number) console.log(rows.numbers[0], rows.texts?.[0]);
const read: Reference[] = total.references;
console.log(moved, read[0].firstColumn, total.bytecode.length, total.text, total.column, total.row);
total.dispose();
e.dispose();
const sheet: Sheet = await createSheet({ decimal: ',', listSeparator: ';', functions: 'complete' });
const failed: CompileError | null = sheet.enter('A1', '+B1*2');
sheet.setNumber({ column: 1, row: 1 }, 5);
const cell: Value | null = sheet.value('A1');
const uncompiled: number = sheet.enterRows([[1, '+A1*2', NA, null], ['x']], 'C3');
const report: CsvReport = sheet.readCsv('1;2\\n');
const total2: number = sheet.batch((s) => {
    s.setString('B2', 'text');
    return 2;
});
sheet.defineName('RATE', 'B1');
sheet.defineName('RATE', null);
console.log(failed?.hint, cell, uncompiled, report.hint, total2, sheet.cycles().length, sheet.extent.rows, sheet.toCsv({ formulas: true }));
sheet.dispose();
`;

// The same through the CommonJS entry.
const commonjs = `
import kalven = require('kalven');
const { createEngine, NA } = kalven;
createEngine({ functions: 'complete' }).then((e: kalven.Engine) => {
    const value: kalven.Value = e.calc('@NA');
    console.log(value === NA, e.check('+1') === null);
});
`;

function check(source, kind = 'module') {
    const folder = mkdtempSync(path.join(tmpdir(), 'kalven-types-'));
    try {
        mkdirSync(path.join(folder, 'node_modules'));
        symlinkSync(packageDir, path.join(folder, 'node_modules', 'kalven'), 'dir');
        writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ type: kind }));
        writeFileSync(path.join(folder, 'main.ts'), source);
        const args = ['--noEmit', '--strict', '--module', 'nodenext', '--target', 'es2022', '--lib', 'es2022,dom', 'main.ts'];
        return spawnSync(process.execPath, [tsc, ...args], { cwd: folder, encoding: 'utf8' });
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

test('a program on the interface type-checks', () => {
    const run = check(program);
    assert.equal(run.status, 0, run.stdout + run.stderr);
});

test('a CommonJS program on the interface type-checks', () => {
    const run = check(commonjs, 'commonjs');
    assert.equal(run.status, 0, run.stdout + run.stderr);
});

test('what the interface does not offer is refused', () => {
    const wrongs = [
        'e.calc(5);',
        "e.evaluate('+1');",
        "await createEngine({ decimals: ',' });",
        "const n: number = e.calc('+1');",
        "await createEngine({ functions: 'all' });",
        "e.calc('+1', { cell: {} });",
        "const s: symbol = e.calc('@NA') as symbol;",
        "e.calcMany('+1');",
        "e.compile('+A1').runRows({ A: ['x', {}] });",
        "e.compile('+A1').runRows({ A: [1] }, { texts: true });",
        "e.compile('+A1').run({ col: 1, row: 1 });",
        "const s = await createSheet({ cells: {} });",
        "(await createSheet()).enterRows([[{}]]);",
        "const n: number = (await createSheet()).value('A1');",
    ];
    for (const wrong of wrongs) {
        const run = check(`import { createEngine, createSheet } from 'kalven';\nconst e = await createEngine();\nconsole.log(createSheet);\n${wrong}\n`);
        assert.notEqual(run.status, 0, wrong);
        assert.match(run.stdout, /error TS\d+/, wrong);
    }
});
