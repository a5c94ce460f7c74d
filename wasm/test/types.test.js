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
import { createEngine, NA, ERR, CompileError, EngineError, type Value, type FunctionInfo } from 'kalven';

const e = await createEngine({ decimal: ',', listSeparator: ';', thousands: '.', cells: { A1: 5, B2: 'text', C3: NA } });
const value: Value = e.calc('+10/4');
if (typeof value === 'number') console.log(value.toFixed(2));
else if (typeof value === 'string') console.log(value.toUpperCase());
else if (value === NA || value === ERR) console.log(value.description);
const text: string = e.text('@PMT(1000;0,01;12)');
const bytes: Uint8Array = e.bytecode('2*(3+4)');
const list: FunctionInfo[] = e.functions();
const { decimal, listSeparator, thousands } = e.settings;
try {
    e.calc('+1+*2');
} catch (error) {
    if (error instanceof CompileError) console.log(error.offset, error.reason, error.formula);
    if (error instanceof EngineError) console.log(error.code, error.text, error.engineMessage);
}
await createEngine({ cells: (column: number, row: number) => (column === 0 && row === 1 ? 5 : null) });
await createEngine({ cells: new Map([['A1', 5]]) });
console.log(text, bytes.length, list[0].signature, decimal, listSeparator, thousands, e.version);
e.dispose();
`;

function check(source) {
    const folder = mkdtempSync(path.join(tmpdir(), 'kalven-types-'));
    try {
        mkdirSync(path.join(folder, 'node_modules'));
        symlinkSync(packageDir, path.join(folder, 'node_modules', 'kalven'), 'dir');
        writeFileSync(path.join(folder, 'package.json'), '{"type": "module"}');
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

test('what the interface does not offer is refused', () => {
    for (const wrong of ["e.calc(5);", "e.evaluate('+1');", "await createEngine({ decimals: ',' });", "const n: number = e.calc('+1');"]) {
        const run = check(`import { createEngine } from 'kalven';\nconst e = await createEngine();\n${wrong}\n`);
        assert.notEqual(run.status, 0, wrong);
        assert.match(run.stdout, /error TS\d+/, wrong);
    }
});
