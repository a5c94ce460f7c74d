// The kalven package in Node: values, texts and bytecode, compile errors with
// their offsets, the engine's internal errors, national settings, code page
// 1004 both ways, the function list, engines' lives, and cells.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';

import { kalven, packageDir } from './package.js';

const { createEngine, NA, ERR, CompileError, EngineError } = kalven;
const engine = await createEngine();

describe('values', () => {
    // formula, calc's value, the display text
    const cases = [
        ['+10/4', 2.5, '2.5'],
        ['+1+2*3', 7, '7'],
        ['-2^2', -4, '-4'],
        ['+2^-1', 0.5, '0.5'],
        ['+1/3', 0.3333333333333333, '0.3333333333'],
        ['+0.1+0.2', 0.30000000000000004, '0.3'],
        ['@SQRT(2)', 1.4142135623730951, '1.4142135624'],
        ['@PI*2', 6.283185307179586, '6.2831853072'],
        ['@PMT(1000,0.01,12)', 88.84878867834168, '88.848788678'],
        ['@STD(2,4,4,4,5,5,7,9)', 1.9999999999999998, '2'],
        ['@ATAN2(1,2)', 1.1071487177940904, '1.1071487178'],
        ['@ROUND(2.5,0)', 3, '3'],
        ['@MOD(-7,3)', -1, '-1'],
        ['+123456789012', 123456789012, '123456789012'],
        ['+1E-20', 1e-20, '1.0000000E-20'],
        ['+7>3', 1, '1'],
        ['+"x"+1', 1, '1'],
        ['+"ab"&"c"', 'ABC', 'ABC'],
        ['@IF(2>1,"yes","no")', 'YES', 'YES'],
        ['@NA', NA, 'NA'],
        ['+A1*2', NA, 'NA'],
        ['@SUM(A1..B5)', NA, 'NA'],
        ['+1/0', ERR, 'ERR'],
        ['@SQRT(-1)', ERR, 'ERR'],
        ['@ERR', ERR, 'ERR'],
    ];
    for (const [formula, value, text] of cases) {
        test(formula, () => {
            assert.equal(engine.calc(formula), value);
            assert.equal(engine.text(formula), text);
        });
    }

    test('NA and ERR are the registered symbols', () => {
        assert.equal(NA, Symbol.for('kalven.NA'));
        assert.equal(ERR, Symbol.for('kalven.ERR'));
    });

    test('bytecode', () => {
        assert.deepEqual(engine.bytecode('2*(3+4)'), Uint8Array.of(5, 2, 0, 5, 3, 0, 5, 4, 0, 9, 4, 11, 3));
        assert.ok(engine.bytecode('@PMT(1000,0.01,12)') instanceof Uint8Array);
    });
});

describe('errors', () => {
    // text, offset, reason
    const failures = [
        ['abc', 0, 'not a formula'],
        ['', 0, 'the text is empty'],
        ['+1+', 3, 'formula ends too early'],
        ['+(1+2', 5, 'missing closing parenthesis'],
        ['+1+*2', 3, 'operand expected'],
        ['+1E300*1E300', 1, 'number out of range'],
        ['+"abc" = "ABC"', 6, 'unexpected character'],
        ['+1,5', 2, 'argument separator outside a function'],
        ['+1\0+2', 2, 'contains a NUL byte'],
    ];
    for (const [formula, offset, reason] of failures) {
        test(JSON.stringify(formula), () => {
            for (const call of ['calc', 'text', 'bytecode']) {
                assert.throws(
                    () => engine[call](formula),
                    (e) => {
                        assert.ok(e instanceof CompileError && e instanceof Error);
                        assert.deepEqual([e.offset, e.reason, e.formula], [offset, reason, formula]);
                        assert.equal(e.message, `column ${offset + 1}: ${reason}`);
                        return true;
                    },
                    call
                );
            }
        });
    }

    test('a text too long, after a text that left the compiler mid-way', () => {
        const long = '+' + '1'.repeat(300);
        for (const earlier of ['+1,5', '+(1']) {
            assert.throws(() => engine.calc(earlier), CompileError);
            assert.throws(() => engine.calc(long), { name: 'CompileError', offset: 242, reason: 'formula too long' });
        }
    });

    test('internal errors are EngineErrors with the code, its text and the engine’s message', () => {
        const cases = [
            ['+' + '('.repeat(125) + '1', 4, 'operator stack full'],
            [`@SUM(${'1,'.repeat(70)}1)`, 15, 'evaluation stack full'],
        ];
        for (const [formula, code, text] of cases) {
            assert.throws(
                () => engine.calc(formula),
                (e) => {
                    assert.ok(e instanceof EngineError);
                    assert.deepEqual([e.code, e.text, e.message], [code, text, `${text} (code ${code})`]);
                    assert.match(e.engineMessage, new RegExp(`internal error code is ${code}\\.$`));
                    return true;
                }
            );
            assert.equal(engine.calc('+1+1'), 2, 'the engine goes on after an internal error');
        }
    });

    test('a formula is a string', () => {
        for (const formula of [undefined, 42, null, {}]) assert.throws(() => engine.calc(formula), TypeError);
    });
});

describe('national settings', async () => {
    const comma = await createEngine({ decimal: ',', listSeparator: ';', thousands: '.' });
    // formula, value, text
    const cases = [
        ['+1,5*2', 3, '3'],
        ['@SUM(1;2,5)', 3.5, '3,5'],
        ['@SUM(1,2)', 1.2, '1,2'],
        ['@IF(1;2,5;3)', 2.5, '2,5'],
        ['+1/3', 0.3333333333333333, '0,3333333333'],
        ['+1E-20', 1e-20, '1,0000000E-20'],
    ];
    for (const [formula, value, text] of cases) {
        test(formula, () => {
            assert.equal(comma.calc(formula), value);
            assert.equal(comma.text(formula), text);
        });
    }

    test('the point is no decimal character there', () => {
        assert.throws(() => comma.calc('+1.5'), { offset: 2, reason: 'unexpected character' });
    });

    test('each engine keeps its own settings', () => {
        assert.deepEqual(comma.settings, { decimal: ',', listSeparator: ';', thousands: '.' });
        assert.deepEqual(engine.settings, { decimal: '.', listSeparator: ',', thousands: ',' });
        assert.equal(engine.text('@SUM(1,2)'), '3');
    });

    test('unusable options are refused', async () => {
        await assert.rejects(createEngine({ decimal: '' }), RangeError);
        await assert.rejects(createEngine({ decimal: ',,' }), RangeError);
        await assert.rejects(createEngine({ decimal: '\0' }), RangeError);
        await assert.rejects(createEngine({ decimal: 44 }), RangeError);
        await assert.rejects(createEngine({ thousands: '€' }), /"€" \(U\+20AC\)/);
        await assert.rejects(createEngine({ decimals: ',' }), { name: 'TypeError', message: /"decimals"/ });
        await assert.rejects(createEngine(null), TypeError);
    });

    test('characters a formula or a result would be mistaken for are refused', async () => {
        for (const settings of [{ decimal: '1' }, { decimal: 'e' }, { thousands: '"' }, { decimal: ',' }]) {
            await assert.rejects(createEngine(settings), JSON.stringify(settings));
        }
    });

    test('a character of the page’s upper half serves too', async () => {
        const e = await createEngine({ thousands: '·' });
        assert.equal(e.settings.thousands, '·');
        e.dispose();
    });
});

describe('code page 1004', () => {
    test('texts go to the engine and back', () => {
        assert.equal(engine.calc('+"é"&"ß"'), 'Éß');
        assert.equal(engine.calc('+"œšÿ‘’…"'), 'ŒŠŸ‘’…');
        assert.equal(engine.calc('+"£¥©®°±µ¶"'), '£¥©®°±µ¶');
    });

    test('every character of the page survives the trip', () => {
        // Each character of the page as a string literal (but the quote and
        // the controls), evaluated; the engine upper-cases what it can.
        const characters = [];
        for (let c = 0x20; c < 0x10000; c++) {
            const s = String.fromCharCode(c);
            if (s === '"' || c === 0x7f || (c >= 0xd800 && c <= 0xdfff)) continue;
            try {
                engine.calc(`+"${s}"`);
                characters.push(s);
            } catch (e) {
                assert.ok(e instanceof RangeError, `U+${c.toString(16)}: ${e}`);
            }
        }
        assert.equal(characters.length, 256 - 32 - 9 - 2); // no controls, nine undefined bytes, no quote or DEL
        for (const s of characters) {
            const back = engine.calc(`+"${s}"`);
            assert.ok(back === s || back === s.toUpperCase(), `${s} came back as ${back}`);
        }
    });

    test('a character the page cannot hold is a RangeError naming it', () => {
        const cases = [
            ['+"€"', /"€" \(U\+20AC\) at index 2/],
            ['+"😀"', /"😀" \(U\+1F600\) at index 2/],
            ['+"\uD800"', /U\+D800 at index 2/],
            ['+"\u0080"', /U\+0080 at index 2/],
            ['+"\uFFFD"', /"\uFFFD" \(U\+FFFD\)/],
        ];
        for (const [formula, message] of cases) {
            for (const call of ['calc', 'text', 'bytecode']) {
                assert.throws(() => engine[call](formula), { name: 'RangeError', message }, `${call} ${formula}`);
            }
        }
    });
});

describe('the function list', () => {
    test('every row, with name, signature and description', () => {
        const list = engine.functions();
        assert.ok(list.length >= 90);
        for (const f of list) {
            assert.match(f.name, /^@[@A-Z0-9]+\(?$/);
            assert.equal(typeof f.signature, 'string');
            assert.equal(typeof f.description, 'string');
        }
        assert.deepEqual(
            list.find((f) => f.name === '@PMT('),
            { name: '@PMT(', signature: '@PMT(principal, rate, term)', description: list.find((f) => f.name === '@PMT(').description }
        );
        assert.ok(list.find((f) => f.name === '@PI'));
        assert.equal(new Set(list.map((f) => f.name)).size, list.length);
    });

    test('a caller cannot change the list', () => {
        const list = engine.functions();
        list.length = 0;
        assert.ok(engine.functions().length >= 90);
        assert.throws(() => {
            engine.functions()[0].name = 'x';
        }, TypeError);
    });
});

describe('the module', () => {
    test('imports nothing but what index.js supplies', async () => {
        const bytes = await readFile(path.join(packageDir, 'kalven.wasm'));
        const imports = WebAssembly.Module.imports(new WebAssembly.Module(bytes)).map((i) => `${i.module}.${i.name}`);
        const supplied = [
            'env.emscripten_notify_memory_growth',
            'kalven.read_cell',
            'wasi_snapshot_preview1.clock_time_get',
            'wasi_snapshot_preview1.fd_close',
            'wasi_snapshot_preview1.fd_seek',
            'wasi_snapshot_preview1.fd_write',
            'wasi_snapshot_preview1.proc_exit',
        ];
        assert.deepEqual(imports.filter((i) => !supplied.includes(i)), []);
    });
});

describe('engines', () => {
    test('disposed, an engine refuses every call', async () => {
        const e = await createEngine();
        assert.equal(e.calc('+1'), 1);
        e.dispose();
        e.dispose();
        assert.throws(() => e.calc('+1'), /disposed/);
        assert.throws(() => e.functions(), /disposed/);
    });

    test('many engines come and go', async () => {
        for (let i = 0; i < 2000; i++) {
            const e = await createEngine(i % 2 ? { decimal: ',', listSeparator: ';' } : { decimal: '.' });
            assert.equal(e.text('+1/2'), i % 2 ? '0,5' : '0.5');
            e.dispose();
        }
        const many = [];
        for (let i = 0; i < 100; i++) many.push(await createEngine());
        many.forEach((e, i) => assert.equal(e.calc(`+${i}*2`), i * 2));
        many.forEach((e) => e.dispose());
    });

    test('the version', () => {
        assert.match(engine.version, /^\d+\.\d+\.\d+$/);
    });
});

describe('cells', () => {
    test('cell names are checked', async () => {
        for (const name of ['A0', 'A8193', 'IW1', 'AAA1', '1A', 'A1B', '']) {
            await assert.rejects(createEngine({ cells: { [name]: 1 } }), { name: 'RangeError' }, name);
        }
        await assert.rejects(createEngine({ cells: 5 }), TypeError);
    });

    const sheet = { A1: 5, A2: 'text', A3: null, B1: NA, B2: ERR, B3: 2.5, $C$1: 7, iv8192: 9 };

    test('single cells and ranges', async () => {
        const e = await createEngine({ cells: sheet });
        const cases = [
            ['+A1*2', 10],
            ['+A2', 'text'],
            ['+A3', 0],
            ['+D4', 0],
            ['+B1', NA],
            ['+B2', ERR],
            ['+C1+IV8192', 16],
            ['@SUM(A1..A3)', 5],
            ['@SUM(A3..A1)', 5],
            ['@COUNT(A1..A3)', 2],
            ['@SUM(A1..B3)', ERR],
            ['@SUM(B3..C3)', 2.5],
            ['@SUM(C3..C1)', 7],
        ];
        for (const [formula, value] of cases) assert.equal(e.calc(formula), value, formula);
        e.dispose();
        const map = await createEngine({ cells: new Map(Object.entries(sheet)) });
        assert.equal(map.calc('+A1*2'), 10);
        map.dispose();
        const none = await createEngine();
        assert.equal(none.calc('+A1*2'), NA);
    });

    test('a function reads the cells as the engine walks them', async () => {
        const reads = [];
        const e = await createEngine({
            cells: (column, row) => {
                reads.push([column, row]);
                return column + row;
            },
        });
        assert.equal(e.calc('@SUM(B2..A1)'), 1 + 2 + 2 + 3);
        assert.deepEqual(reads, [[0, 1], [0, 2], [1, 1], [1, 2]]);
        reads.length = 0;
        assert.equal(e.calc('+A1+A1'), 2);
        assert.deepEqual(reads, [[0, 1], [0, 1]]);
        e.dispose();
    });

    test('what a cells function does wrong is thrown, and the engine goes on', async () => {
        let e;
        const cells = (column, row) => {
            if (row === 1) throw new Error('no such cell');
            if (row === 2) return {};
            if (row === 3) return '€';
            if (row === 4) return e.calc('+1');
            if (row === 5) return 'a\0b';
            return 1;
        };
        e = await createEngine({ cells });
        assert.throws(() => e.calc('+A1'), /no such cell/);
        assert.throws(() => e.calc('+A2'), { name: 'TypeError', message: /cell A2 holds an object/ });
        assert.throws(() => e.calc('+A3'), { name: 'RangeError', message: /the text of cell A3 holds "€"/ });
        assert.throws(() => e.calc('+A4'), /cannot be called from inside a cells function/);
        assert.throws(() => e.calc('+A5'), { name: 'RangeError', message: /cell A5 holds U\+0000 at index 1/ });
        assert.equal(e.calc('+A6*3'), 3);
        e.dispose();
    });
});
