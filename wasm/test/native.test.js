// The WebAssembly engine against the native one: the same formulas through
// the package and through the native kalven command (KALVEN_NATIVE_COMMAND,
// its --json output) give the same code, kind, number, text, and for a text
// that does not compile the same offset and reason. The formulas are the
// benchmark corpus and random ones: arithmetic on literals of every size,
// the computed @functions with random arguments, strings of the whole code
// page, and random texts that mostly fail. KALVEN_SEED picks another draw.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { kalven } from './package.js';

const { createEngine, NA, ERR, CompileError, EngineError } = kalven;
const native = process.env.KALVEN_NATIVE_COMMAND;
const seed = Number(process.env.KALVEN_SEED ?? 20240601);
const count = Number(process.env.KALVEN_FORMULAS ?? 20000);
const here = path.dirname(fileURLToPath(import.meta.url));

// mulberry32: a small seeded generator, so a failure can be drawn again.
function generator(state) {
    return () => {
        state = (state + 0x6d2b79f5) | 0;
        let t = Math.imul(state ^ (state >>> 15), 1 | state);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function formulas(functions, settings, random) {
    const int = (n) => Math.floor(random() * n);
    const pick = (list) => list[int(list.length)];
    const digits = (n) => Array.from({ length: n }, () => int(10)).join('');
    // Characters of the page a string literal can hold: no quote, no controls.
    const characters = [];
    for (let c = 0x20; c < 0x100; c++) if (c !== 0x22 && c !== 0x7f && (c < 0x80 || c >= 0xa0)) characters.push(c);
    for (const c of '‚„…†‡ˆ‰Š‹Œ‘’“”•–—˜™š›œŸ') characters.push(c.charCodeAt(0));
    const computed = functions.filter((f) => !f.description.startsWith('Not computed') && f.name !== '@RAND');

    const number = () => {
        switch (int(5)) {
            case 0:
                return digits(1 + int(3));
            case 1:
                return digits(1 + int(20));
            case 2:
                return `${digits(1 + int(6))}${settings.decimal}${digits(1 + int(12))}`;
            case 3:
                return `${settings.decimal}${digits(1 + int(8))}`;
            default:
                return `${digits(1 + int(4))}E${pick(['', '-', '+'])}${int(int(4) ? 30 : 320)}`;
        }
    };
    const string = () => `"${Array.from({ length: int(8) }, () => String.fromCharCode(pick(characters))).join('')}"`;
    const call = (depth) => {
        const f = pick(computed);
        if (!f.name.endsWith('(')) return f.name;
        const variadic = f.signature.includes('...');
        const n = variadic ? 1 + int(6) : f.signature.split(',').length;
        const args = Array.from({ length: n }, () => expression(depth + 1));
        return `${f.name}${args.join(settings.listSeparator)})`;
    };
    const operators = ['+', '-', '*', '/', '^', '=', '<', '>', '<=', '>=', '<>', '#AND#', '#OR#', '&'];
    const expression = (depth) => {
        const choice = depth > 3 ? int(3) : int(9);
        switch (choice) {
            case 0:
            case 1:
                return number();
            case 2:
                return int(4) ? number() : string();
            case 3:
            case 4:
                return `${expression(depth + 1)}${pick(operators)}${expression(depth + 1)}`;
            case 5:
                return `(${expression(depth + 1)})`;
            case 6:
                return `${pick(['-', '+', '#NOT#'])}${expression(depth + 1)}`;
            default:
                return call(depth);
        }
    };
    const alphabet = `+-*/^()@${settings.listSeparator};.,"#&<>=0123456789EAZ $éSUMPI`;
    // A blank line is no formula to the command: it answers with a blank line.
    const garbage = () => `${pick(alphabet.replace(' ', ''))}${Array.from({ length: int(16) }, () => pick(alphabet)).join('')}`;

    const list = [];
    for (let i = 0; i < count; i++) {
        const kind = int(10);
        if (kind === 0) list.push(garbage());
        else if (kind === 1) list.push(`+${string()}&${string()}`);
        else list.push(pick(['+', '+', '@', '(', '-', '']) === '@' ? call(0) : `+${expression(0)}`);
    }
    return list;
}

// What the package gives for a formula, in the form of the command's JSON.
// The command hands the engine a line without the blanks (spaces, tabs)
// around it, and counts an offset in the whole line.
function packageRecord(engine, line) {
    const lead = /^[ \t]*/.exec(line)[0].length;
    const formula = line.slice(lead).replace(/[ \t]+$/, '');
    try {
        const value = engine.calc(formula);
        const text = engine.text(formula);
        if (value === NA) return { code: 0, kind: 'na', value: null, text };
        if (value === ERR) return { code: 0, kind: 'err', value: null, text };
        return { code: 0, kind: typeof value, value, text };
    } catch (e) {
        if (e instanceof CompileError) return { code: 19, offset: lead + e.offset, reason: e.reason };
        if (e instanceof EngineError) return { code: e.code };
        throw e;
    }
}

function nativeRecords(list, profile) {
    const args = ['--json', ...(profile ? ['--profile', profile] : [])];
    const run = spawnSync(native, args, {
        input: list.join('\n') + '\n',
        env: { ...process.env, LC_ALL: 'C.UTF-8', KALVEN_PROFILE: '' },
        maxBuffer: 1 << 28,
        encoding: 'utf8',
    });
    assert.ok(run.status === 0 || run.status === 1, `${native}: ${run.stderr || run.error}`);
    return run.stdout
        .trim()
        .split('\n')
        .map((line) => {
            const r = JSON.parse(line);
            if (r.code === 19) return { code: 19, offset: r.offset, reason: r.reason };
            if (r.code !== 0) return { code: r.code };
            return { code: 0, kind: r.kind, value: r.value, text: r.text };
        });
}

const settingsCases = [
    ['point', {}, undefined],
    ['comma', { decimal: ',', listSeparator: ';', thousands: '.' }, '[INTL]\nsDecimal=,\nsList=;\nsThousand=.\n'],
];

for (const [name, options, profileText] of settingsCases) {
    test(`the native engine's results, decimal ${name}`, { skip: !native && 'KALVEN_NATIVE_COMMAND is not set' }, async () => {
        const engine = await createEngine(options);
        const random = generator(seed + name.length);
        const corpus = readFileSync(path.join(here, '..', '..', 'bench', 'corpus.tsv'), 'utf8')
            .split('\n')
            .filter(Boolean)
            .map((line) => line.split('\t')[0]);
        const list = [...corpus, ...formulas(engine.functions(), engine.settings, random)];
        let profile;
        const folder = mkdtempSync(path.join(tmpdir(), 'kalven-native-'));
        try {
            if (profileText) writeFileSync((profile = path.join(folder, 'profile.ini')), profileText);
            const expected = nativeRecords(list, profile);
            assert.equal(expected.length, list.length);
            let differences = 0;
            list.forEach((formula, i) => {
                const actual = packageRecord(engine, formula);
                try {
                    assert.deepEqual(actual, expected[i]);
                } catch (e) {
                    if (++differences <= 10) console.error(`seed ${seed}: ${JSON.stringify(formula)}:`, actual, expected[i]);
                }
            });
            assert.equal(differences, 0, `${differences} of ${list.length} formulas differ (seed ${seed})`);
            const compiled = expected.filter((r) => r.code === 0).length;
            assert.ok(compiled > list.length / 3, `only ${compiled} of the formulas compiled`);
        } finally {
            rmSync(folder, { recursive: true, force: true });
            engine.dispose();
        }
    });
}
