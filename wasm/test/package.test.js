// The kalven package in Node: values, texts and bytecode, compile errors with
// their offsets and hints, the engine's internal errors, many formulas at
// once, national settings, the function mode, the random seed, prepared
// formulas at any cell and over tables, sheets, code page 1004 both ways,
// the function list, engines' lives, and cells.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';

import { kalven, packageDir } from './package.js';

const { createEngine, createSheet, NA, ERR, Kind, CompileError, EngineError } = kalven;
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

    test('NA and ERR are frozen objects that serialise as their kinds', () => {
        assert.equal(JSON.stringify({ a: NA, b: ERR, c: [engine.calc('@NA'), engine.calc('@ERR')] }),
            '{"a":{"kind":"na"},"b":{"kind":"err"},"c":[{"kind":"na"},{"kind":"err"}]}');
        assert.deepEqual([String(NA), `${ERR}`, Number(NA)], ['NA', 'ERR', NaN]);
        assert.deepEqual([NA.kind, ERR.kind], ['na', 'err']);
        assert.ok(Object.isFrozen(NA) && Object.isFrozen(ERR));
        assert.throws(() => {
            NA.kind = 'err';
        }, TypeError);
        assert.notEqual(NA, ERR);
        assert.deepEqual(Object.keys(NA), ['kind']);
    });

    test('NA and ERR live in one place that every copy of the package shares', () => {
        assert.equal(globalThis[Symbol.for('kalven.NA')], NA);
        assert.equal(globalThis[Symbol.for('kalven.ERR')], ERR);
        assert.throws(() => {
            globalThis[Symbol.for('kalven.NA')] = {};
        }, TypeError);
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

    test('a text written as other spreadsheets write formulas gets a hint', () => {
        // text, offset, reason, hint
        const cases = [
            ['=2*3', 0, 'not a formula', 'formulas begin with + or @: +2*3'],
            ['SUM(1,2)', 0, 'not a formula', 'functions are written @SUM(: @SUM(1,2)'],
            ['@SUM(A1:A3)', 7, 'unexpected character', 'ranges are written A1..A3: @SUM(A1..A3)'],
            ['@SUM(1, 2)', 7, 'unexpected character', 'no spaces between arguments: @SUM(1,2)'],
            ['+1+*2', 3, 'operand expected', null],
        ];
        for (const [formula, offset, reason, hint] of cases) {
            for (const call of ['calc', 'text', 'bytecode']) {
                assert.throws(() => engine[call](formula), { name: 'CompileError', offset, reason, hint }, formula);
            }
            assert.deepEqual({ ...engine.check(formula) }, { name: 'CompileError', formula, offset, reason, hint });
        }
    });
});

describe('many formulas and checks', () => {
    test('calcMany gives each value, or the error calc throws, in its place', () => {
        const values = engine.calcMany(['+10/4', '+"a"&"b"', '@NA', '+1/0', '+1+*2', '+"€"', '+(((1']);
        assert.deepEqual(values.slice(0, 4), [2.5, 'AB', NA, ERR]);
        assert.ok(values[4] instanceof CompileError && values[4].offset === 3);
        assert.ok(values[5] instanceof RangeError && values[5].index === 2);
        assert.ok(values[6] instanceof CompileError && values[6].reason === 'missing closing parenthesis');
        const stack = engine.calcMany([`@SUM(${'1,'.repeat(70)}1)`, '+1'], {});
        assert.deepEqual([stack[0] instanceof EngineError && stack[0].code, stack[1]], [15, 1]);
        assert.deepEqual(engine.calcMany([]), []);
        assert.deepEqual(engine.calcMany(new Set(['+1', '+2'])), [1, 2]);
    });

    test('calcMany takes a list of strings, not a string', () => {
        for (const wrong of ['+1+1', undefined, 5, ['+1', 2]]) assert.throws(() => engine.calcMany(wrong), TypeError);
    });

    test('check compiles without evaluating', async () => {
        let reads = 0;
        const e = await createEngine({ cells: () => ++reads });
        assert.equal(e.check('@SUM(A1..B9)+@RAND'), null);
        assert.equal(reads, 0);
        e.dispose();
        assert.ok(engine.check('+1+') instanceof CompileError);
        assert.equal(engine.check('+1\0').reason, 'contains a NUL byte');
        assert.match(engine.check('+"€"').message, /U\+20AC/);
        const full = engine.check('+' + '('.repeat(125) + '1');
        assert.ok(full instanceof EngineError && full.code === 4, String(full));
        assert.throws(() => engine.check(5), TypeError);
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
        assert.deepEqual(comma.settings, { decimal: ',', listSeparator: ';', thousands: '.', functions: 'faithful' });
        assert.deepEqual(engine.settings, { decimal: '.', listSeparator: ',', thousands: ',', functions: 'faithful' });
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

    test('characters a formula or a result would be mistaken for are RangeErrors that name them', async () => {
        const usable = /is not usable: a national character is printable/;
        const cases = [
            [{ decimal: '1' }, /decimal "1" is not usable/],
            [{ decimal: 'e' }, /decimal "e" is not usable/],
            [{ decimal: 'é' }, usable],
            [{ thousands: '"' }, /thousands "\\"" is not usable/],
            [{ thousands: ' ' }, usable],
            [{ listSeparator: '(' }, /listSeparator "\(" is not usable/],
            [{ listSeparator: ';', thousands: '\n' }, /thousands "\\n" is not usable/],
            [{ decimal: '½' }, usable],
            [{ decimal: ',' }, /the decimal character "," is the argument separator \(listSeparator\) too/],
            [{ decimal: ';', listSeparator: ';' }, /the decimal character ";" is the argument separator/],
        ];
        for (const [settings, message] of cases) {
            await assert.rejects(createEngine(settings), { name: 'RangeError', message }, JSON.stringify(settings));
        }
        const e = await createEngine({ decimal: ',', listSeparator: ';', thousands: ':' });
        assert.equal(e.text('+1/4'), '0,25');
        e.dispose();
    });

    test('a character of the page’s upper half serves too', async () => {
        const e = await createEngine({ thousands: '·' });
        assert.equal(e.settings.thousands, '·');
        e.dispose();
    });
});

describe('the function mode', () => {
    test('complete computes what faithful leaves as NA, faithful is the default', async () => {
        const complete = await createEngine({ functions: 'complete' });
        const faithful = await createEngine({ functions: 'faithful' });
        // formula, complete, faithful (and the default)
        const cases = [
            ['@LEFT("ABC",2)', 'AB', NA],
            ['@IF(@ISERR(1/0),0,1)', 0, NA],
            ['@DATE(94,1,1)', 34335, NA],
            ['@CHOOSE(1,"A","B")', 'B', NA],
            ['@SUM(1,2)', 3, 3],
        ];
        for (const [formula, full, plain] of cases) {
            assert.equal(complete.calc(formula), full, formula);
            assert.equal(faithful.calc(formula), plain, formula);
            assert.equal(engine.calc(formula), plain, formula);
        }
        assert.equal(complete.settings.functions, 'complete');
        const again = await createEngine(complete.settings);
        assert.equal(again.calc('@LENGTH("ABCD")'), 4);
        for (const e of [complete, faithful, again]) e.dispose();
    });

    test('a mode that is none of the two is refused', async () => {
        await assert.rejects(createEngine({ functions: 'all' }), { name: 'RangeError', message: /"faithful" or "complete"/ });
        await assert.rejects(createEngine({ functions: 1 }), TypeError);
    });
});

describe('the random seed', () => {
    test('a seed gives its sequence, which goes on from call to call', async () => {
        const e = await createEngine({ seed: 0x1e32321e });
        const first = e.calc('@RAND');
        assert.equal(first, 0x6022aedf / 2 ** 32);
        const next = e.calcMany(['@RAND', '@RAND']);
        e.seedRandom(0x1e32321e);
        assert.deepEqual([e.calc('@RAND'), ...e.calcMany(['@RAND', '@RAND'])], [first, ...next]);
        e.seedRandom(0);
        assert.equal(e.calc('@RAND'), 0x25c2fe09 / 2 ** 32);
        e.seedRandom(0xffffffff);
        assert.equal(e.calc('@RAND'), Number((0xffffffffn * 0xb2b0b2e5n + 0x25c2fe09n) % 2n ** 32n) / 2 ** 32);
        e.dispose();
    });

    test('a seed is an integer from 0 to 2^32 - 1', async () => {
        for (const seed of [-1, 2 ** 32, 1.5, '1', NaN, 1n]) {
            await assert.rejects(createEngine({ seed }), RangeError, String(seed));
            assert.throws(() => engine.seedRandom(seed), RangeError, String(seed));
        }
    });
});

describe('prepared formulas', () => {
    test('a formula compiled once gives the bytecode of its text, its references and its compile cell', () => {
        for (const text of ['+A1*B1+C1', '@SUM($A$1..B3)/2', '+"x"&A1', '@PMT(1000,0.01,12)', '2*(3+4)']) {
            const f = engine.compile(text);
            assert.deepEqual(f.bytecode, engine.bytecode(text), text);
            assert.deepEqual([f.text, f.column, f.row], [text, 0, 1]);
            f.dispose();
        }
        const f = engine.compile('@SUM($A$1..B3)+C$2+A1', 'B2');
        assert.deepEqual([f.column, f.row], [1, 2]);
        assert.deepEqual(f.references, [
            { firstColumn: 0, firstRow: 1, lastColumn: 1, lastRow: 3, absolute: 3 },
            { firstColumn: 2, firstRow: 2, lastColumn: 2, lastRow: 2, absolute: 10 },
            { firstColumn: 0, firstRow: 1, lastColumn: 0, lastRow: 1, absolute: 0 },
        ]);
        f.references.length = 0;
        assert.equal(f.references.length, 3, 'a caller cannot change the list');
        assert.throws(() => engine.compile('+1+*2'), { name: 'CompileError', offset: 3 });
        assert.throws(() => engine.compile('=A1*2'), { name: 'CompileError', hint: 'formulas begin with + or @: +A1*2' });
        assert.throws(() => engine.compile('+"€"'), RangeError);
        assert.throws(() => engine.compile('+1', { column: 256, row: 1 }), RangeError);
    });

    test('run at another cell is calc of the moved text, with the same cells', async () => {
        const cells = (column, row) => (column + 1) * 100 + row;
        const e = await createEngine({ cells });
        // text compiled at A1, the cell it runs at, the moved text
        const cases = [
            ['+A1*2', 'A5', '+A5*2'],
            ['+$A$1*B1', 'C3', '+$A$1*D3'],
            ['+A$1+$B2', 'C4', '+C$1+$B5'],
            ['@SUM(A1..B2)', 'B2', '@SUM(B2..C3)'],
            ['@AVG($A$1..A3)', { column: 3, row: 8 }, '@AVG($A$1..D10)'],
            ['+A1', 'IV8192', '+IV8192'],
            ['@IF(A1>500,"high",A1)', 'E9', '@IF(E9>500,"high",E9)'],
        ];
        for (const [text, at, moved] of cases) {
            const f = e.compile(text);
            const value = f.run(at);
            assert.ok(Object.is(value, e.calc(moved)), `${text} at ${JSON.stringify(at)}`);
            f.dispose();
        }
        const f = e.compile('+A1*2');
        assert.equal(f.run(), 202);
        assert.equal(f.run('A2', { cells: { A2: 21 } }), 42);
        assert.equal(f.run('A2', { cells: null }), NA);
        for (const at of [{ column: -1, row: 1 }, { column: 0, row: 0 }, { column: 0, row: 8193 }, 'A0', { column: 1.5, row: 1 }]) {
            assert.throws(() => f.run(at), RangeError, JSON.stringify(at));
        }
        assert.throws(() => f.run(5), TypeError);
        e.dispose();
        assert.throws(() => f.run(), /disposed/);
    });

    test('runRows over a table is calc of each record with its fields as cells', () => {
        const a = [1, -2.5, 0, 1e300, 7, -0, 3];
        const b = [3, 4, 0, 1e10, 0, 2, 1 / 3];
        const c = ['x', NA, ERR, null, 2, undefined, 'ab'];
        for (const text of ['+A1*B1+C1', '+A1/B1', '@SUM(A1..C1)', '@IF(A1>B1,C1,"no")', '+A1/$A$1', '@ROUND(A1/B1,2)']) {
            const f = engine.compile(text);
            const rows = f.runRows({ A: Float64Array.from(a), B: b, c }, { texts: 'all' });
            assert.deepEqual([rows.numbers.length, rows.kinds.length, rows.texts.length], [a.length, a.length, a.length]);
            for (let k = 0; k < a.length; k++) {
                const cells = { A1: a[k], B1: b[k], C1: c[k] };
                const value = engine.calc(text, { cells });
                const kind = typeof value === 'number' ? Kind.number : typeof value === 'string' ? Kind.string : value === NA ? Kind.na : Kind.err;
                assert.equal(rows.kinds[k], kind, `${text} record ${k}`);
                assert.ok(Object.is(rows.numbers[k], kind === Kind.number ? value : 0), `${text} record ${k}`);
                assert.equal(rows.texts[k], engine.text(text, { cells }), `${text} record ${k}`);
            }
            f.dispose();
        }
    });

    test('runRows texts, other cells and empty tables', async () => {
        const f = engine.compile('@IF(A1>1,"big",A1)');
        assert.deepEqual(f.runRows({ A: [1, 2, 'é'] }, { texts: 'strings' }), {
            numbers: Float64Array.of(1, 0, 0),
            kinds: Uint8Array.of(Kind.number, Kind.string, Kind.string),
            texts: [undefined, 'BIG', 'é'],
        });
        assert.deepEqual(Object.keys(f.runRows({ A: [1] })), ['numbers', 'kinds']);
        assert.deepEqual(f.runRows({ A: [] }), { numbers: new Float64Array(0), kinds: new Uint8Array(0) });
        assert.deepEqual(f.runRows({}), { numbers: new Float64Array(0), kinds: new Uint8Array(0) });
        // A cell outside the bound columns' row comes from the engine's cells.
        const e = await createEngine({ cells: { A2: 100, B7: 5 } });
        const g = e.compile('+A1-A2+B7');
        assert.deepEqual(Array.from(g.runRows({ A: [1, 2] }).numbers), [-94, -93]);
        assert.deepEqual(Array.from(g.runRows({ A: [1, 2] }, { cells: { A2: 1 } }).numbers), [0, 1]);
        assert.deepEqual(Array.from(g.runRows({ A: [1, 2], B: [9, 9] }).numbers), [-94, -93], 'B7 is no field');
        e.dispose();
        f.dispose();
    });

    test('@RAND goes on with the engine’s sequence, record by record', async () => {
        const e = await createEngine({ seed: 12345 });
        const f = e.compile('@RAND+A1');
        const rows = f.runRows({ A: new Float64Array(4) });
        e.seedRandom(12345);
        assert.deepEqual(Array.from(rows.numbers), e.calcMany(['@RAND', '@RAND', '@RAND', '@RAND']));
        e.dispose();
    });

    test('a table the engine cannot take is refused before anything runs', () => {
        const f = engine.compile('+A1*B1');
        const cases = [
            [{ A: [1, 2], B: [1] }, RangeError, /column B holds 1 records, column A 2/],
            [{ A: [1], a: [2] }, RangeError, /columns named twice: "A" and "a"/],
            [{ IW: [1] }, RangeError, /"IW" names no column/],
            [{ A1: [1] }, RangeError, /"A1" names no column/],
            [{ A: 'abc' }, TypeError, /column A is an array/],
            [{ A: [1, {}] }, TypeError, /record 1 of column A holds an object/],
            [{ A: ['€'] }, RangeError, /record 0 of column A holds "€"/],
            [{ A: ['a\0'] }, RangeError, /U\+0000/],
            [{ A: new BigInt64Array(1) }, TypeError, /column A/],
            [null, TypeError, /columns are an object/],
        ];
        for (const [columns, type, message] of cases) {
            assert.throws(() => f.runRows(columns), (e) => e instanceof type && message.test(e.message), String(message));
        }
        assert.throws(() => f.runRows({ A: [1] }, { texts: true }), RangeError);
        assert.throws(() => f.runRows({ A: [1] }, { text: 'all' }), TypeError);
        assert.deepEqual(Array.from(f.runRows(new Map([['A', Int32Array.of(3)], ['B', [2]]])).numbers), [6]);
        f.dispose();
        assert.throws(() => f.runRows({ A: [1] }), /disposed/);
        f.dispose();
    });

    test('a cells function cannot dispose or read the formula that runs', async () => {
        let f;
        const e = await createEngine({ cells: () => f.dispose() });
        f = e.compile('+A2');
        assert.throws(() => f.runRows({ A: [1] }), /cannot be called from inside a cells function/);
        assert.deepEqual(f.runRows({ A: [1] }, { cells: null }).kinds, Uint8Array.of(Kind.number), 'it lives on');
        const g = e.compile('+A1', 'A1');
        for (const read of [() => g.references, () => g.bytecode]) {
            const h = await createEngine({ cells: read });
            assert.throws(() => h.calc('+B2'), /cannot be called from inside a cells function/);
            h.dispose();
        }
        assert.deepEqual([g.references.length, g.bytecode], [1, engine.bytecode('+A1')]);
        e.dispose();
    });

    test('a million records in one call', () => {
        const n = 1_000_000;
        const a = new Float64Array(n).map((_, i) => i);
        const rows = engine.compile('+A1*B1+C1').runRows({ A: a, B: new Float64Array(n).fill(1.5), C: new Float64Array(n).fill(2) });
        assert.deepEqual([rows.numbers[0], rows.numbers[n - 1], rows.kinds.every((k) => k === Kind.number)], [2, (n - 1) * 1.5 + 2, true]);
    });
});

describe('sheets', () => {
    test('a text is entered as a user types it', async () => {
        const sheet = await createSheet();
        // entry, value, entry as the sheet gives it back
        const cases = [
            ['12', 12, '12'],
            ['-1.5', -1.5, '-1.5'],
            ['1E5', 100000, '100000'],
            ['50%', 0.5, '0.5'],
            ['+1+2', 3, '+1+2'],
            ['@SUM(1,2)', 3, '@SUM(1,2)'],
            ['(1+2)*2', 6, '(1+2)*2'],
            ['1+2', '1+2', '1+2'],
            ['2024-01-05', '2024-01-05', '2024-01-05'],
            ["'+A1", '+A1', "'+A1"],
            ['"12', '12', "'12"],
            ['^x', 'x', 'x'],
            ['Straße', 'Straße', 'Straße'],
            ['', null, ''],
        ];
        for (const [entry, value, formula] of cases) {
            assert.equal(sheet.enter('B2', entry), null, entry);
            assert.equal(sheet.value('B2'), value, entry);
            assert.equal(sheet.formula('B2'), formula, entry);
        }
        sheet.setString('B2', '+A1');
        assert.deepEqual([sheet.value('B2'), sheet.formula('B2')], ['+A1', "'+A1"]);
        assert.equal(sheet.setFormula('B2', '2*A1'), null);
        assert.deepEqual([sheet.value('B2'), sheet.formula('B2')], [0, '2*A1']);
        assert.equal(sheet.setFormula('B2', 'A1*2').reason, 'not a formula');
        sheet.dispose();
    });

    test('dependents follow a change, each formula at its own cell', async () => {
        const sheet = await createSheet();
        sheet.setNumber('A1', 5);
        sheet.enter('A2', '+A1*2');
        sheet.enter('B3', '@SUM(A1..A2)');
        sheet.enter('C3', '+B3+B2');          // B2 empty: 0
        sheet.enter({ column: 3, row: 1 }, '@CELLPOINTER("address")');
        assert.deepEqual(['A2', 'B3', 'C3', 'D1'].map((c) => sheet.value(c)), [10, 15, 15, '$D$1']);
        sheet.setNumber('A1', 7);
        assert.deepEqual(['A2', 'B3', 'C3'].map((c) => sheet.value(c)), [14, 21, 21]);
        sheet.setString('B2', 'x');
        assert.equal(sheet.value('C3'), 21, 'a string counts 0');
        sheet.clear('A1');
        assert.deepEqual([sheet.value('A1'), sheet.value('A2'), sheet.text('A1'), sheet.text('B3')], [null, 0, '', '0']);
        assert.deepEqual(sheet.extent, { columns: 4, rows: 3 });
        sheet.dispose();
    });

    test('a formula that does not compile leaves its diagnosis in its cell, ERR its value', async () => {
        const sheet = await createSheet();
        const failure = sheet.enter('A1', '+1+*2');
        assert.ok(failure instanceof CompileError);
        assert.deepEqual([failure.offset, failure.reason, failure.formula], [3, 'operand expected', '+1+*2']);
        assert.deepEqual([sheet.value('A1'), sheet.formula('A1')], [ERR, '+1+*2']);
        assert.deepEqual({ ...sheet.diagnosis('A1') }, { ...failure });
        assert.equal(sheet.enter('A2', '+SUM(1,2)').hint, 'functions are written @SUM(: +@SUM(1,2)');
        sheet.enter('A3', '+A1+1');
        assert.equal(sheet.value('A3'), ERR);
        assert.equal(sheet.enter('A1', '+1+2'), null);
        assert.deepEqual([sheet.value('A3'), sheet.diagnosis('A1'), sheet.diagnosis('B9')], [4, null, null]);
        sheet.dispose();
    });

    test('cycles are ERR, listed, and broken', async () => {
        const sheet = await createSheet();
        sheet.enter('C1', '+C2');
        sheet.enter('C2', '+C1+1');
        sheet.enter('D1', '+C1*2');
        assert.deepEqual(sheet.cycles(), ['C1', 'C2']);
        assert.deepEqual(['C1', 'C2', 'D1'].map((c) => sheet.value(c)), [ERR, ERR, ERR]);
        sheet.setNumber('C2', 5);
        assert.deepEqual(sheet.cycles(), []);
        assert.deepEqual(['C1', 'C2', 'D1'].map((c) => sheet.value(c)), [5, 5, 10]);
        sheet.enter('E1', '+E1');
        assert.deepEqual(sheet.cycles(), ['E1']);
        sheet.dispose();
    });

    test('a batch recalculates once, at its commit, and commits when it throws', async () => {
        const sheet = await createSheet();
        const got = sheet.batch((s) => {
            s.enter('A1', '1');
            s.enter('A2', '+A1+1');
            assert.equal(s.value('A2'), 2, 'a read inside the batch is current');
            s.enter('A1', '10');
            return 'done';
        });
        assert.deepEqual([got, sheet.value('A2')], ['done', 11]);
        assert.throws(() => sheet.batch(() => {
            sheet.enter('A1', '20');
            throw new Error('stop');
        }), /stop/);
        assert.equal(sheet.value('A2'), 21);
        sheet.begin();
        sheet.begin();
        sheet.enter('A1', '30');
        sheet.commit();
        sheet.commit();
        assert.equal(sheet.value('A2'), 31);
        assert.throws(() => sheet.commit(), /commit without begin/);
        assert.throws(() => sheet.batch(5), TypeError);
        sheet.dispose();
    });

    test('range names: defined, used, redefined, deleted', async () => {
        const sheet = await createSheet();
        sheet.enterRows([[1], [2], [3], [10]]);
        sheet.defineName('SALES', 'A1..A3');
        sheet.defineName('rate', 'a4');
        sheet.enter('B1', '@SUM(SALES)*RATE');
        assert.equal(sheet.value('B1'), 60);
        sheet.defineName('SALES', 'A1..A2');
        assert.equal(sheet.value('B1'), 30);
        sheet.defineName('RATE', null);
        assert.equal(sheet.value('B1'), ERR);
        sheet.defineName('RATE', '$A$1');
        assert.equal(sheet.value('B1'), 3);
        for (const [name, reference] of [['Q1SALES', 'A1'], ['AB12', 'A1'], ['A1', 'B1'], ['TOO_LONG_A_NAME_', 'A1'], ['TAX', 'nowhere']]) {
            assert.throws(() => sheet.defineName(name, reference), { name: 'RangeError', message: /a name is 1 to 15/ }, name);
        }
        sheet.defineName('TAX2023', 'B1');
        assert.throws(() => sheet.defineName('NONE', null), { name: 'RangeError', message: /has no name "NONE"/ });
        sheet.dispose();
    });

    test('CSV in and out', async () => {
        const sheet = await createSheet();
        const report = sheet.readCsv('1,2,+A1+B1\r\n"a,b","say ""hi""",=A1\n,\'+A1,@SUM(A1..C1)\n');
        assert.deepEqual(report, { records: 3, equalsFields: 1, uncompiled: 0, hint: 'formulas begin with + or @' });
        assert.equal(sheet.toCsv(), '1,2,3\n"a,b","say ""hi""",=A1\n,+A1,6\n');
        assert.equal(sheet.toCsv({ formulas: true }), '1,2,+A1+B1\n"a,b","say ""hi""",=A1\n,\'+A1,@SUM(A1..C1)\n');
        const again = await createSheet();
        again.readCsv(sheet.toCsv({ formulas: true }));
        assert.equal(again.toCsv(), sheet.toCsv());
        assert.throws(() => again.readCsv('"open\n'), { name: 'RangeError', message: /not CSV/ });
        assert.throws(() => again.readCsv('x"y\n'), RangeError);
        assert.deepEqual(again.readCsv(''), { records: 0, equalsFields: 0, uncompiled: 0, hint: '' });
        sheet.dispose();
        again.dispose();
    });

    test('enterRows enters a block as enter and setNumber do, cell by cell', async () => {
        const entries = [1, -2.5, '+A1*2', '@SUM(A1..B2)', 'text', "'+x", '', null, undefined, NA, ERR, '+1+', 'é', '3'];
        const rows = [];
        for (let r = 0; r < 9; r++) rows.push(Array.from({ length: 3 + (r % 3) }, (_, c) => entries[(r * 7 + c * 3) % entries.length]));
        rows.push(['+1+', NA]);
        const block = await createSheet();
        const uncompiled = block.enterRows(rows, 'B2');
        const single = await createSheet();
        let failures = 0;
        rows.forEach((cells, r) => {
            for (let c = 0; c < 5; c++) {
                const at = { column: 1 + c, row: 2 + r };
                const v = cells[c] === NA ? '@NA' : cells[c] === ERR ? '@ERR' : cells[c];
                if (typeof v === 'number') single.setNumber(at, v);
                else if (typeof v === 'string') failures += single.enter(at, v) === null ? 0 : 1;
                else single.clear(at);
            }
        });
        assert.equal(uncompiled, failures);
        assert.ok(failures > 0);
        assert.equal(block.toCsv({ formulas: true }), single.toCsv({ formulas: true }));
        assert.equal(block.toCsv(), single.toCsv());
        // A block clears what it covers.
        block.enterRows([[null, null]], 'B2');
        assert.deepEqual([block.value('B2'), block.value('C2')], [null, null]);
        block.dispose();
        single.dispose();
    });

    test('enterRows refuses what no cell holds, naming the cell', async () => {
        const sheet = await createSheet();
        const cases = [
            [[[1, NaN]], RangeError, /cell B1 is NaN/],
            [[[1], [Infinity]], RangeError, /cell A2 is Infinity/],
            [[['x', {}]], TypeError, /cell B1 holds an object/],
            [[['ok', 'a\0b']], RangeError, /entry of B1 holds U\+0000/],
            [[['ok', 'fine', '€']], RangeError, /entry of C1 holds "€" \(U\+20AC\) at index 0/],
            [[[1, 2, 3]], RangeError, /do not fit the sheet/, 'IU1'],
            ['abc', TypeError, /array of arrays/],
        ];
        for (const [rows, type, message, at] of cases) {
            assert.throws(() => sheet.enterRows(rows, at), (e) => e instanceof type && message.test(e.message), String(message));
        }
        assert.deepEqual(sheet.extent, { columns: 0, rows: 0 }, 'nothing was entered');
        sheet.dispose();
    });

    test('the chain sheet: 106,496 formulas built in one block, changed at A1', async () => {
        const rows = [];
        for (let r = 1; r <= 8192; r++) {
            rows.push(Array.from({ length: 13 }, (_, c) => {
                const letter = String.fromCharCode(65 + c);
                if (r > 1) return `+${letter}${r - 1}+1`;
                return c === 0 ? 1 : `+${String.fromCharCode(64 + c)}8192+1`;
            }));
        }
        const sheet = await createSheet();
        assert.equal(sheet.enterRows(rows), 0);
        assert.equal(sheet.value('M8192'), 106496);
        sheet.setNumber('A1', 2);
        assert.equal(sheet.value('M8192'), 106497);
        sheet.dispose();
    });

    test('the function mode, the settings, and bad calls', async () => {
        const complete = await createSheet();
        const faithful = await createSheet({ functions: 'faithful' });
        for (const s of [complete, faithful]) s.enter('A1', '@LEFT("ABC",1)');
        assert.deepEqual([complete.value('A1'), faithful.value('A1')], ['A', NA]);
        faithful.setFunctionMode('complete');
        assert.equal(faithful.value('A1'), 'A');
        const comma = await createSheet({ decimal: ',', listSeparator: ';' });
        comma.enter('A1', '1,5');
        comma.enter('A2', '@SUM(A1;2,5)');
        assert.deepEqual([comma.value('A1'), comma.value('A2'), comma.text('A2')], [1.5, 4, '4']);
        await assert.rejects(createSheet({ decimal: ',' }), { name: 'RangeError', message: /argument separator/ });
        await assert.rejects(createSheet({ cells: {} }), TypeError);
        assert.throws(() => complete.setFunctionMode('all'), RangeError);
        assert.throws(() => complete.value('A0'), RangeError);
        assert.throws(() => complete.setNumber('A1', NaN), RangeError);
        assert.throws(() => complete.enter('A1', 5), TypeError);
        assert.throws(() => complete.enter('A1', '+"€"'), /"€" \(U\+20AC\)/);
        for (const s of [complete, faithful, comma]) s.dispose();
        assert.throws(() => complete.value('A1'), /disposed/);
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
        const pmt = list.find((f) => f.name === '@PMT(');
        assert.deepEqual(pmt, {
            name: '@PMT(',
            signature: '@PMT(principal, rate, term)',
            description: pmt.description,
            computedFaithful: true,
            computedComplete: true,
        });
        // Each function the faithful mode leaves as NA says so, and the
        // complete mode computes every one but the nameless code.
        for (const f of list) {
            assert.equal(f.computedFaithful, !f.description.startsWith('Not computed'), f.name);
            assert.ok(f.computedComplete, f.name);
        }
        assert.deepEqual(list.filter((f) => !f.computedFaithful).length, 52);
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

    test('when every instance handle is in use, createEngine says so', () => {
        // In a process of its own: 32,767 engines grow the module's memory
        // by some 400 MB, which it keeps.
        const program = `
            import { createEngine } from ${JSON.stringify(new URL('index.js', pathToFileURL(packageDir + '/')).href)};
            const all = [];
            let failure;
            try { for (;;) all.push(await createEngine()); } catch (error) { failure = error; }
            for (const e of all.splice(0, 10)) e.dispose();
            const again = await createEngine();
            console.log(JSON.stringify([all.length + 10, failure.name, failure.code, failure.text, failure.message, again.calc('+1+1')]));
        `;
        const output = execFileSync(process.execPath, ['--input-type=module', '-e', program], { encoding: 'utf8' });
        assert.deepEqual(JSON.parse(output), [
            32767,
            'EngineError',
            70,
            'no instance handle free',
            'no instance handle free (code 70)',
            2,
        ]);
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

    test('a cell named twice is refused, whichever way it is named', async () => {
        const cases = [
            [{ a1: 1, A1: 2 }, /^kalven: cells named twice: "a1" and "A1"$/],
            [new Map([['$B$2', 1], ['b2', 2], ['C3', 3]]), /"\$B\$2" and "b2"$/],
            [{ A1: 1, a1: 2, $a1: 3, B1: 4 }, /"A1" and "a1", "a1" and "\$a1"$/],
        ];
        for (const [cells, message] of cases) {
            await assert.rejects(createEngine({ cells }), { name: 'RangeError', message });
            assert.throws(() => engine.calc('+A1', { cells }), { name: 'RangeError', message });
        }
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

    test('a call may bring its own cells, or none, instead of the engine’s', async () => {
        const e = await createEngine({ cells: { A1: 1 } });
        assert.equal(e.calc('+A1*2'), 2);
        assert.equal(e.calc('+A1*2', { cells: { A1: 5 } }), 10);
        assert.equal(e.text('+A1*2', { cells: (column, row) => row * 10 }), '20');
        assert.deepEqual(e.calcMany(['+A1', '+B1'], { cells: new Map([['B1', 'x']]) }), [0, 'x']);
        assert.equal(e.calc('+A1*2', { cells: null }), NA);
        assert.equal(e.calc('+A1*2', { cells: undefined }), 2);
        assert.equal(e.calc('+A1*2'), 2, 'the engine keeps its own cells');
        assert.equal(engine.calc('+A1', { cells: { A1: 7 } }), 7);
        assert.throws(() => e.calc('+A1', { cell: {} }), { name: 'TypeError', message: /"cell"/ });
        assert.throws(() => e.calc('+A1', 5), TypeError);
        e.dispose();
    });

    test('a failure of the cells stops calcMany', async () => {
        const e = await createEngine({ cells: (column, row) => (row === 2 ? {} : row) });
        assert.throws(() => e.calcMany(['+A1', '+A2', '+A3']), { name: 'TypeError', message: /cell A2 holds an object/ });
        assert.deepEqual(e.calcMany(['+A1', '+A3']), [1, 3]);
        e.dispose();
    });
});
