// kalven: the KALVEN spreadsheet-formula engine, compiled to WebAssembly.
//
//     import { createEngine, NA, ERR, CompileError } from 'kalven';
//     const e = await createEngine();
//     e.calc('+10/4');               // 2.5
//     e.text('@PMT(1000,0.01,12)');  // the engine's display text
//
// One WebAssembly instance serves every engine of this module; an engine is
// an instance handle of the C interface (kalven.h), whose calls this file
// makes directly. Texts are converted to and from the engine's code page
// 1004 by the library itself (kalven_from_utf8, kalven_to_utf8), from and to
// UTF-8 that TextEncoder and TextDecoder make and read.
//
// This file is the ES module; the build makes the CommonJS entry, index.cjs,
// from it (wasm/package/commonjs.cmake): the line that finds kalven.wasm and
// the export list at the end are the only lines that differ, so both stay as
// they are written here.

const wasmLocation = new URL('./kalven.wasm', import.meta.url);

// NA and ERR: one frozen object each, shared by every copy of the package
// that a program loads (its ES module and its CommonJS entry are two), so
// that values compare by identity whichever copy made them. Each serialises
// as the kind the kalven command's JSON gives it ({"kind":"na"}) and reads
// as its result text ("NA").
function sharedValue(kind, text) {
    const key = Symbol.for(`kalven.${text}`);
    if (globalThis[key] === undefined) {
        const value = Object.create(null, {
            kind: { value: kind, enumerable: true },
            toString: { value: () => text },
            [Symbol.for('nodejs.util.inspect.custom')]: { value: () => text },
        });
        Object.defineProperty(globalThis, key, { value: Object.freeze(value) });
    }
    return globalThis[key];
}

/** The value NA ("not available"). */
const NA = sharedValue('na', 'NA');
/** The error value ERR. */
const ERR = sharedValue('err', 'ERR');

/**
 * A text that does not compile: where it stopped being a formula, why, and
 * the hint for a habit of other spreadsheets that it shows (null when none).
 */
class CompileError extends Error {
    constructor(formula, offset, reason, hint = null) {
        super(`column ${offset + 1}: ${reason}`);
        this.name = 'CompileError';
        this.formula = formula;
        this.offset = offset;
        this.reason = reason;
        // "formulas begin with + or @: +2*3" for "=2*3" (kalven_hint).
        this.hint = hint;
    }
}

/** Any other failure of the engine: a result code of kalven.h and its text. */
class EngineError extends Error {
    constructor(code, text, engineMessage = '') {
        super(`${text} (code ${code})`);
        this.name = 'EngineError';
        this.code = code;
        this.text = text;
        // The engine's own message about it, such as "ERROR: ... The
        // internal error code is 15."; "" when it gave none.
        this.engineMessage = engineMessage;
    }
}

// Result codes and value kinds of kalven.h.
const OK = 0;
const NOT_A_FORMULA = 19;
const NO_INSTANCE = 70;
const KIND_NUMBER = 1;
const KIND_STRING = 2;
const KIND_NA = 3;
const KIND_ERR = 4;
// kalven_cell_kind.
const CELL_EMPTY = 0;
const CELL_NUMBER = 1;
const CELL_STRING = 2;
const CELL_NA = 3;
const CELL_ERR = 4;

const RESULT_SIZE = 242;   // KALVEN_RESULT_SIZE
const BYTECODE_SIZE = 2048; // KALVEN_BYTECODE_SIZE
const CODE_PAGE = 1004;
const COLUMNS = 256;       // A to IV
const ROWS = 8192;

// Offsets in the structs of kalven.h (asserted in binding.cpp).
const VALUE_NUMBER = 8;
const VALUE_TEXT = 16;
const VALUE_SIZE = 264;    // kalven_value, 8-aligned
const CELL_NUMBER_AT = 8;
const CELL_TEXT_AT = 16;
const FUNCTION_COMPUTED_FAITHFUL = 12; // kalven_function: computed_faithful, computed_complete
const FUNCTION_COMPUTED_COMPLETE = 13;

// The texts runRows gives, by the values of kalven_run_rows_with_texts
// (KALVEN_TEXTS_OF_STRINGS 1, KALVEN_TEXTS_OF_ALL 2).
const textChoices = ['none', 'strings', 'all'];

// The function modes of kalven_set_function_mode, by their names.
const functionModes = ['faithful', 'complete'];

let loading;

function load() {
    if (!loading) {
        loading = instantiate().catch((error) => {
            loading = undefined; // the next createEngine tries again
            throw error;
        });
    }
    return loading;
}

async function wasmBytes() {
    if (wasmLocation.protocol === 'file:') {
        const { readFile } = await import(/* webpackIgnore: true */ 'node:fs/promises');
        return readFile(wasmLocation);
    }
    const response = await fetch(wasmLocation);
    if (!response.ok) throw new Error(`kalven: cannot load ${wasmLocation}: HTTP ${response.status}`);
    return response.arrayBuffer();
}

async function instantiate() {
    const runtime = new Runtime();
    const { instance } = await WebAssembly.instantiate(await wasmBytes(), runtime.imports());
    runtime.start(instance.exports);
    return runtime;
}

// The module: its memory and exports, the code page, the buffers every call
// shares, and whether a call is running (the engine is not reentrant).
class Runtime {
    imports() {
        const fail = (what) => () => {
            throw new Error(`kalven: the WebAssembly module called ${what}`);
        };
        return {
            env: { emscripten_notify_memory_growth: () => this.refreshViews() },
            wasi_snapshot_preview1: {
                clock_time_get: (id, precision, at) => {
                    new DataView(this.memory.buffer).setBigUint64(at, BigInt(Date.now()) * 1000000n, true);
                    return 0;
                },
                fd_write: (fd, iovs, count, written) => this.write(fd, iovs, count, written),
                fd_seek: () => 70, // ESPIPE: only the standard streams exist
                fd_close: () => 0,
                proc_exit: fail('exit'),
            },
            kalven: { read_cell: (column, row, cell) => this.readCell(column, row, cell) },
        };
    }

    start(exports) {
        this.exports = exports;
        this.memory = exports.memory;
        this.refreshViews();
        this.encoder = new TextEncoder();
        this.decoder = new TextDecoder();
        exports._initialize();
        exports.kalven_wasm_start();

        this.version = this.readText(exports.kalven_version());
        this.formula = new TextBuffer(this, 256);
        this.cellText = new TextBuffer(this, 256);
        this.utf8 = new TextBuffer(this, 1024); // a text in UTF-8 on its way to or from the code page
        this.table = new TextBuffer(this, 1024); // tables: runRows, enterRows, CSV, entries, references
        this.value = exports.malloc(VALUE_SIZE + BYTECODE_SIZE + 16 + 8);
        this.bytes = this.value + VALUE_SIZE;
        this.scratch = this.bytes + BYTECODE_SIZE; // handle, length, settings, diagnosis
        this.sizes = this.scratch + 16; // a conversion's length and offset (size_t)
        this.busy = false;
        this.cellReader = undefined;
        this.cellHandle = 0;
        this.cellFailure = undefined;
        this.functionList = undefined;
    }

    refreshViews() {
        const buffer = this.memory.buffer;
        this.u8 = new Uint8Array(buffer);
        this.u16 = new Uint16Array(buffer);
        this.i32 = new Int32Array(buffer);
        this.u32 = new Uint32Array(buffer);
        this.f64 = new Float64Array(buffer);
    }

    // Standard output and error, should the module ever write to them.
    write(fd, iovs, count, written) {
        let text = '';
        let total = 0;
        for (let i = 0; i < count; i++) {
            const at = this.u32[(iovs >> 2) + 2 * i];
            const length = this.u32[(iovs >> 2) + 2 * i + 1];
            text += this.decoder.decode(this.u8.subarray(at, at + length));
            total += length;
        }
        (fd === 2 ? console.error : console.log)(text.replace(/\n$/, ''));
        this.u32[written >> 2] = total;
        return 0;
    }

    // A terminated text of the library's own in the module's memory: ASCII
    // (the version, the function list, result texts, reasons).
    readText(at) {
        const u8 = this.u8;
        let end = at;
        while (u8[end] !== 0) end++;
        return this.decoder.decode(u8.subarray(at, end));
    }

    // A terminated text of the engine instance `handle`, in its code page.
    engineText(handle, at) {
        let end = at;
        while (this.u8[end] !== 0) end++;
        return this.pageText(handle, at, end - at);
    }

    // `length` bytes of the instance's code page at `at`: three bytes of
    // UTF-8 a character at most.
    pageText(handle, at, length) {
        let ascii = true;
        for (let i = at; i < at + length && ascii; i++) ascii = this.u8[i] < 0x80;
        if (ascii) return this.decoder.decode(this.u8.subarray(at, at + length));
        this.utf8.reserve(3 * length); // may grow the memory: `at` stays valid
        const code = this.exports.kalven_to_utf8(handle, at, length, this.utf8.at, this.utf8.size, this.sizes, 0);
        if (code !== OK) throw this.failure(code);
        return this.decoder.decode(this.u8.subarray(this.utf8.at, this.utf8.at + this.u32[this.sizes >> 2]));
    }

    // Writes a JavaScript string into `buffer`, in the code page of the
    // instance `handle` and terminated; returns the index of its first NUL
    // character, or -1.
    encode(handle, text, buffer, what) {
        // Each character is one byte of the page, and takes one or two units
        // of the string.
        buffer.reserve(text.length + 1);
        this.encodeAt(handle, text, buffer.at, what);
        return text.indexOf('\0');
    }

    // Writes a JavaScript string at `at`, which has room for a byte per unit
    // and the terminator, in the code page of the instance `handle`; returns
    // its length in bytes.
    encodeAt(handle, text, at, what) {
        const length = text.length;
        if (length > 64) {
            // A long text (a table's, a CSV file's) at once: TextEncoder
            // writes ASCII as it is, a byte a unit, and writes more bytes
            // than units for anything else.
            const { read, written } = this.encoder.encodeInto(text, this.u8.subarray(at, at + length));
            if (read === length && written === length) {
                this.u8[at + length] = 0;
                return length;
            }
        } else {
            let ascii = true;
            for (let i = 0; i < length && ascii; i++) ascii = text.charCodeAt(i) < 0x80;
            if (ascii) {
                const u8 = this.u8;
                for (let i = 0; i < length; i++) u8[at + i] = text.charCodeAt(i);
                u8[at + length] = 0;
                return length;
            }
        }
        this.utf8.reserve(3 * length); // may grow the memory: `at` stays valid
        const { written } = this.encoder.encodeInto(text, this.u8.subarray(this.utf8.at, this.utf8.at + this.utf8.size));
        const sizes = this.sizes;
        const code = this.exports.kalven_from_utf8(handle, this.utf8.at, written, at, length, sizes, sizes + 4);
        if (code === NOT_A_FORMULA) throw unencodableError(text, unitIndex(text, this.u32[(sizes + 4) >> 2]), what);
        if (code !== OK) throw this.failure(code);
        const bytes = this.u32[sizes >> 2];
        this.u8[at + bytes] = 0;
        return bytes;
    }

    // Runs one call into the engine; none may begin while another runs (from
    // a cells function, say).
    enter(call) {
        if (this.busy) throw new Error('kalven: an engine cannot be called from inside a cells function');
        this.busy = true;
        try {
            return call();
        } finally {
            this.busy = false;
        }
    }

    // The error of a result code; for a text that does not compile (the
    // formula buffer holds it), the CompileError with where and why, and the
    // hint for a habit of other spreadsheets it shows.
    failure(code, formula, handle) {
        if (code === NOT_A_FORMULA && formula !== undefined) {
            // The same text again, for where and why it does not compile.
            const diagnosis = this.scratch;
            const diagnosed = this.exports.kalven_diagnose(handle, this.formula.at, diagnosis);
            if (diagnosed === NOT_A_FORMULA) {
                // A text that converted holds characters of one unit each.
                const offset = this.u16[diagnosis >> 1];
                const reason = this.readText(this.u32[(diagnosis >> 2) + 1]);
                const hint = this.exports.kalven_hint(handle, this.formula.at);
                return new CompileError(formula, offset, reason, hint === 0 ? null : this.engineText(handle, hint));
            }
            code = diagnosed === OK ? code : diagnosed;
        }
        const text = this.readText(this.exports.kalven_result_text(code));
        return new EngineError(code, text, this.readText(this.exports.kalven_wasm_take_message()));
    }

    // The error, if any, of compiling the text without evaluating it: null,
    // a CompileError, a RangeError for a character the code page lacks, or
    // an EngineError for an internal error of the compiler.
    check(handle, formula) {
        const nul = this.encodeFormula(handle, formula);
        if (typeof nul !== 'number') return nul;
        if (nul >= 0) return new CompileError(formula, nul, 'contains a NUL byte');
        const code = this.exports.kalven_diagnose(handle, this.formula.at, this.scratch);
        return code === OK ? null : this.failure(code, formula, handle);
    }

    // Writes the formula into the formula buffer: the index of its first NUL
    // character (-1 for none), or the error of a character the code page
    // cannot hold.
    encodeFormula(handle, formula) {
        try {
            return this.encode(handle, formula, this.formula, 'the formula');
        } catch (error) {
            if (error instanceof RangeError || error instanceof EngineError) return error;
            throw error;
        }
    }

    // The cell reader of kalven.h, called by the engine during an evaluation
    // with cells: asks the engine's cells for the value and writes it to the
    // kalven_cell at `cell`. A failure is kept and thrown once the
    // evaluation is over; the engine meanwhile reads the cell as ERR.
    readCell(column, row, cell) {
        if (this.cellFailure) {
            this.i32[cell >> 2] = CELL_ERR;
            return;
        }
        try {
            const value = this.cellReader(column, row);
            if (value === undefined || value === null) {
                this.i32[cell >> 2] = CELL_EMPTY;
            } else if (typeof value === 'number') {
                this.i32[cell >> 2] = CELL_NUMBER;
                this.f64[(cell + CELL_NUMBER_AT) >> 3] = value;
            } else if (typeof value === 'string') {
                const what = `the text of cell ${cellName(column, row)}`;
                const nul = this.encode(this.cellHandle, value, this.cellText, what);
                if (nul >= 0) throw new RangeError(`kalven: ${what} holds U+0000 at index ${nul}, which ends a text`);
                this.i32[cell >> 2] = CELL_STRING;
                this.u32[(cell + CELL_TEXT_AT) >> 2] = this.cellText.at;
            } else if (value === NA) {
                this.i32[cell >> 2] = CELL_NA;
            } else if (value === ERR) {
                this.i32[cell >> 2] = CELL_ERR;
            } else {
                throw new TypeError(
                    `kalven: cell ${cellName(column, row)} holds ${describe(value)}, ` +
                        'not a number, a string, NA, ERR, null or undefined'
                );
            }
        } catch (error) {
            this.cellFailure = error;
            this.i32[cell >> 2] = CELL_ERR;
        }
    }

    // Makes a call into the engine (which returns a result code) with the
    // cells of `reader` installed on the instance `handle`; without a reader
    // the instance has none, and every reference is NA. What goes wrong
    // with the cells is thrown once the call is over.
    withCells(handle, reader, call) {
        if (!reader) return call();
        this.cellReader = reader;
        this.cellHandle = handle;
        this.cellFailure = undefined;
        let code;
        this.exports.kalven_wasm_set_cells(handle, 1);
        try {
            code = call();
        } finally {
            this.exports.kalven_wasm_set_cells(handle, 0);
            this.cellReader = undefined;
        }
        if (this.cellFailure) {
            const failure = this.cellFailure;
            this.cellFailure = undefined;
            throw failure;
        }
        return code;
    }

    // kalven_evaluate on the text, with these cells (a reader, or none):
    // the kind of the value, or the error of the text (returned, not
    // thrown). What goes wrong with the cells is thrown.
    evaluate(handle, formula, reader) {
        const nul = this.encodeFormula(handle, formula);
        if (typeof nul !== 'number') return nul;
        if (nul >= 0) return new CompileError(formula, nul, 'contains a NUL byte');
        const code = reader
            ? this.withCells(handle, reader, () => this.exports.kalven_evaluate(handle, this.formula.at, this.value))
            : this.exports.kalven_evaluate(handle, this.formula.at, this.value);
        if (code !== OK) return this.failure(code, formula, handle);
        return this.i32[this.value >> 2];
    }

    // The value of the evaluation just made, as calc gives it.
    result(handle, kind) {
        switch (kind) {
            case KIND_NUMBER:
                return this.f64[(this.value + VALUE_NUMBER) >> 3];
            case KIND_STRING:
                return this.engineText(handle, this.value + VALUE_TEXT);
            case KIND_NA:
                return NA;
            default:
                return ERR;
        }
    }

    // kalven_run_rows of the formula over `count` records of the columns
    // ({ column, numbers } of a Float64Array, or { column, values } of any
    // cell values), with these cells for every other cell: { numbers,
    // kinds }, and the result texts that `texts` names (TEXTS_OF_STRINGS,
    // TEXTS_OF_ALL; 0 for none) in a third array, `texts`. The columns
    // and results share one buffer, kept from call to call: the
    // kalven_column structs, the results' numbers and kinds, each column's
    // numbers (and kinds and text pointers), then the texts of string cells.
    runRows(handle, formula, columns, count, reader, which) {
        const align = (n) => (n + 7) & ~7;
        let fixed = 16 * columns.length + 8 * count + align(count);
        let textBytes = 0;
        for (const { values } of columns) {
            fixed += 8 * count;
            if (values) {
                fixed += align(count) + align(4 * count);
                for (const value of values) if (typeof value === 'string') textBytes += value.length + 1;
            }
        }
        this.table.reserve(fixed + textBytes);
        const base = this.table.at;
        const structs = base;
        const numbersOut = structs + 16 * columns.length;
        const kindsOut = numbersOut + 8 * count;
        let at = kindsOut + align(count);
        let textAt = base + fixed;
        columns.forEach(({ column, numbers, values, name }, i) => {
            const struct = structs + 16 * i;
            const numbersAt = at;
            at += 8 * count;
            this.u32.fill(0, struct >> 2, (struct >> 2) + 4);
            this.u16[struct >> 1] = column;
            this.u32[(struct + 4) >> 2] = numbersAt;
            if (numbers) {
                this.f64.set(numbers, numbersAt >> 3);
                return;
            }
            const kindsAt = at;
            at += align(count);
            const textsAt = at;
            at += align(4 * count);
            this.u32[(struct + 8) >> 2] = kindsAt;
            this.u32[(struct + 12) >> 2] = textsAt;
            for (let k = 0; k < count; k++) {
                const value = values[k];
                let kind;
                if (typeof value === 'number') {
                    kind = CELL_NUMBER;
                    this.f64[(numbersAt >> 3) + k] = value;
                } else if (typeof value === 'string') {
                    const what = `record ${k} of column ${name}`;
                    const nul = value.indexOf('\0');
                    if (nul >= 0) throw new RangeError(`kalven: ${what} holds U+0000 at index ${nul}, which ends a text`);
                    this.u32[(textsAt >> 2) + k] = textAt;
                    textAt += this.encodeAt(handle, value, textAt, what) + 1;
                    kind = CELL_STRING;
                } else if (value === undefined || value === null) {
                    kind = CELL_EMPTY;
                } else if (value === NA) {
                    kind = CELL_NA;
                } else if (value === ERR) {
                    kind = CELL_ERR;
                } else {
                    throw new TypeError(
                        `kalven: record ${k} of column ${name} holds ${describe(value)}, ` +
                            'not a number, a string, NA, ERR, null or undefined'
                    );
                }
                this.u8[kindsAt + k] = kind;
            }
        });
        const exports = this.exports;
        const code = this.withCells(handle, reader, () =>
            which === 0
                ? exports.kalven_run_rows(handle, formula, count, structs, columns.length, numbersOut, kindsOut)
                : exports.kalven_wasm_run_rows_with_texts(
                      handle, formula, count, structs, columns.length, numbersOut, kindsOut, which
                  )
        );
        if (code === NOT_A_FORMULA) throw new RangeError('kalven: the engine refused the table');
        if (code !== OK) throw this.failure(code);
        const rows = {
            numbers: this.f64.slice(numbersOut >> 3, (numbersOut >> 3) + count),
            kinds: this.u8.slice(kindsOut, kindsOut + count),
        };
        if (which !== 0) {
            const texts = new Array(count).fill(undefined);
            const list = exports.kalven_wasm_row_texts() >> 2;
            const [many, records, starts, bytes] = this.u32.subarray(list, list + 4);
            for (let i = 0; i < many; i++) {
                texts[this.u32[(records >> 2) + i]] = this.engineText(handle, bytes + this.u32[(starts >> 2) + i]);
            }
            rows.texts = texts;
        }
        return rows;
    }

    functions() {
        if (!this.functionList) {
            const list = [];
            const count = this.exports.kalven_function_count();
            for (let i = 0; i < count; i++) {
                const row = this.exports.kalven_function_info(i) >> 2;
                const flags = (row << 2) + FUNCTION_COMPUTED_FAITHFUL;
                list.push(
                    Object.freeze({
                        name: this.readText(this.u32[row]),
                        signature: this.readText(this.u32[row + 1]),
                        description: this.readText(this.u32[row + 2]),
                        computedFaithful: this.u8[flags] !== 0,
                        computedComplete: this.u8[flags + FUNCTION_COMPUTED_COMPLETE - FUNCTION_COMPUTED_FAITHFUL] !== 0,
                    })
                );
            }
            this.functionList = list;
        }
        return this.functionList.slice();
    }
}

// A buffer of the module's memory that grows as texts and tables need (its
// contents are not kept when it grows).
class TextBuffer {
    constructor(runtime, size) {
        this.runtime = runtime;
        this.size = size;
        this.at = runtime.exports.malloc(size);
    }

    reserve(size) {
        if (size <= this.size) return;
        let grown = this.size;
        while (grown < size) grown *= 2;
        const at = this.runtime.exports.malloc(grown);
        if (at === 0) throw new RangeError(`kalven: no memory for a text of ${size} characters`);
        this.runtime.exports.free(this.at);
        this.at = at;
        this.size = grown;
    }
}

// The index in a string of the unit where the UTF-8 of `offset` bytes that
// TextEncoder makes of it ends (a lone surrogate is written as U+FFFD, three
// bytes).
function unitIndex(text, offset) {
    let bytes = 0;
    let i = 0;
    while (i < text.length && bytes < offset) {
        const unit = text.charCodeAt(i);
        const pair = unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length &&
            text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff;
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
        i += pair ? 2 : 1;
    }
    return i;
}

// The RangeError of a character code page 1004 cannot hold; its index in
// the text is the error's `index`.
function unencodableError(text, index, what) {
    const point = text.codePointAt(index);
    const code = `U+${point.toString(16).toUpperCase().padStart(4, '0')}`;
    const lone = point >= 0xd800 && point <= 0xdfff; // half of a surrogate pair
    const name = lone || point < 0xa0 ? code : `"${String.fromCodePoint(point)}" (${code})`;
    const error = new RangeError(`kalven: ${what} holds ${name} at index ${index}, which code page 1004 cannot hold`);
    error.index = index;
    return error;
}

function describe(value) {
    if (typeof value === 'object') return Array.isArray(value) ? 'an array' : 'an object';
    if (typeof value === 'symbol') return `the symbol ${String(value)}`;
    return `a ${typeof value}`;
}

// "A1" for column 0, row 1.
function cellName(column, row) {
    const letters = column < 26 ? '' : String.fromCharCode(64 + Math.floor(column / 26));
    return `${letters}${String.fromCharCode(65 + (column % 26))}${row}`;
}

// The column of one or two letters, in any case: "A" 0, "Z" 25, "AA" 26,
// "IV" 255 (past it, 256 and more).
function columnNumber(letters) {
    const upper = letters.toUpperCase();
    return upper.length === 1 ? upper.charCodeAt(0) - 65 : (upper.charCodeAt(0) - 64) * 26 + upper.charCodeAt(1) - 65;
}

// The column and row of a cell name such as "A1", "iv8192" or "$B$2".
function parseCellName(name) {
    const match = /^\$?([A-Za-z]{1,2})\$?([0-9]{1,4})$/.exec(name);
    if (match) {
        const column = columnNumber(match[1]);
        const row = Number(match[2]);
        if (column < COLUMNS && row >= 1 && row <= ROWS) return { column, row };
    }
    throw new RangeError(`kalven: "${name}" names no cell (A1 to IV8192)`);
}

// The column of a column's letters: "A" (0) to "IV" (255), in any case.
function parseColumnName(name) {
    if (/^[A-Za-z]{1,2}$/.test(name) && columnNumber(name) < COLUMNS) return columnNumber(name);
    throw new RangeError(`kalven: "${name}" names no column (A to IV)`);
}

// The reader of the `cells` option: a function of (column, row) as it is,
// an object or a Map of cell names read into a table once. Two names of one
// cell ("a1" and "A1", "$A$1") are refused: which of the two the engine
// should read is not to be guessed.
function cellReader(cells) {
    if (cells === undefined || cells === null) return undefined;
    if (typeof cells === 'function') return cells;
    if (typeof cells !== 'object') {
        throw new TypeError('kalven: cells is an object of cell names, a Map or a function (column, row) => value');
    }
    const table = new Map();
    const names = new Map();
    const twice = [];
    const entries = cells instanceof Map ? cells.entries() : Object.entries(cells);
    for (const [key, value] of entries) {
        const name = String(key);
        const { column, row } = parseCellName(name);
        const at = column * ROWS + row - 1;
        if (names.has(at)) twice.push(`${JSON.stringify(names.get(at))} and ${JSON.stringify(name)}`);
        names.set(at, name);
        table.set(at, value);
    }
    if (twice.length > 0) throw new RangeError(`kalven: cells named twice: ${twice.join(', ')}`);
    return (column, row) => table.get(column * ROWS + row - 1);
}

// The cells of one call: its own option when it gives one (null for none),
// else the engine's.
function callCells(options, engineCells) {
    if (options === undefined) return engineCells;
    if (options === null || typeof options !== 'object') throw new TypeError('kalven: the options are an object');
    for (const name of Object.keys(options)) {
        if (name !== 'cells') throw new TypeError(`kalven: unknown option "${name}" of a call`);
    }
    return options.cells === undefined ? engineCells : cellReader(options.cells);
}

const live = new FinalizationRegistry(({ runtime, handle }) => {
    if (!runtime.busy) runtime.exports.CE16DESTROYINSTANCE(handle);
});

class Engine {
    #runtime;
    #handle;
    #cells;

    constructor(runtime, handle, cells) {
        this.#runtime = runtime;
        this.#handle = handle;
        this.#cells = cells;
        live.register(this, { runtime, handle }, this);
    }

    #use() {
        if (this.#handle === 0) throw new Error('kalven: the engine was disposed');
        return this.#runtime;
    }

    /** The formula's value: a number, a string, NA or ERR. */
    calc(formula, options) {
        const runtime = this.#use();
        const text = formulaText(formula);
        const cells = callCells(options, this.#cells);
        return runtime.enter(() => {
            const kind = runtime.evaluate(this.#handle, text, cells);
            if (typeof kind !== 'number') throw kind;
            return runtime.result(this.#handle, kind);
        });
    }

    /** The engine's display text of the formula's value. */
    text(formula, options) {
        const runtime = this.#use();
        const text = formulaText(formula);
        const cells = callCells(options, this.#cells);
        return runtime.enter(() => {
            const kind = runtime.evaluate(this.#handle, text, cells);
            if (typeof kind !== 'number') throw kind;
            return runtime.engineText(this.#handle, runtime.value + VALUE_TEXT);
        });
    }

    /**
     * The values of many formulas, in order: each a number, a string, NA or
     * ERR, or the error calc would throw for it (CompileError, EngineError,
     * RangeError), in its place.
     */
    calcMany(formulas, options) {
        const runtime = this.#use();
        if (typeof formulas === 'string' || typeof formulas?.[Symbol.iterator] !== 'function') {
            throw new TypeError(`kalven: calcMany takes an array of formulas, not ${describe(formulas)}`);
        }
        const texts = Array.from(formulas, formulaText);
        const cells = callCells(options, this.#cells);
        const handle = this.#handle;
        return runtime.enter(() =>
            texts.map((text) => {
                const kind = runtime.evaluate(handle, text, cells);
                return typeof kind === 'number' ? runtime.result(handle, kind) : kind;
            })
        );
    }

    /**
     * Compiles the formula without evaluating it: null when it compiles,
     * else the error calc would throw (CompileError with its hint,
     * RangeError, EngineError), returned.
     */
    check(formula) {
        const runtime = this.#use();
        const text = formulaText(formula);
        return runtime.enter(() => runtime.check(this.#handle, text));
    }

    /** The formula's bytecode, ending with the end code 3. */
    bytecode(formula) {
        const runtime = this.#use();
        const text = formulaText(formula);
        return runtime.enter(() => {
            const nul = runtime.encodeFormula(this.#handle, text);
            if (typeof nul !== 'number') throw nul;
            if (nul >= 0) throw new CompileError(text, nul, 'contains a NUL byte');
            const length = runtime.scratch;
            const code = runtime.exports.kalven_bytecode(
                this.#handle,
                runtime.formula.at,
                runtime.bytes,
                BYTECODE_SIZE,
                length
            );
            if (code !== OK) throw runtime.failure(code, text, this.#handle);
            return runtime.u8.slice(runtime.bytes, runtime.bytes + runtime.u32[length >> 2]);
        });
    }

    /**
     * Compiles the formula once, for the cell `at` ({ column, row } or a
     * name such as "B7"; A1 when none), to run at any cell and over tables.
     */
    compile(formula, at) {
        const runtime = this.#use();
        const text = formulaText(formula);
        const { column, row } = at === undefined ? { column: 0, row: 1 } : cellAt(at);
        const handle = this.#handle;
        const pointer = runtime.enter(() => {
            const nul = runtime.encodeFormula(handle, text);
            if (typeof nul !== 'number') throw nul;
            if (nul >= 0) throw new CompileError(text, nul, 'contains a NUL byte');
            const out = runtime.scratch + 8;
            const code = runtime.exports.kalven_compile_at(handle, runtime.formula.at, column, row, out, runtime.scratch);
            if (code !== OK) throw runtime.failure(code, text, handle);
            return runtime.u32[out >> 2];
        });
        // The formula reaches the engine through this, which keeps it alive
        // as long as the formula lives.
        const engine = {
            use: () => [this.#use(), this.#handle],
            cells: () => this.#cells,
        };
        return new Formula(engine, runtime, pointer, text, column, row);
    }

    /**
     * Gives @RAND the 32-bit state `state`: the next @RAND is
     * (state * 0xB2B0B2E5 + 0x25C2FE09 modulo 2^32) / 2^32.
     */
    seedRandom(state) {
        const runtime = this.#use();
        const seed = randomState(state);
        runtime.enter(() => runtime.exports.kalven_seed_random(this.#handle, seed));
    }

    /** The function list: every @function with its signature and description. */
    functions() {
        return this.#use().functions();
    }

    /** The version of the engine, such as "1.2.0". */
    get version() {
        return this.#use().version;
    }

    /** The engine's national settings and function mode. */
    get settings() {
        const runtime = this.#use();
        return runtime.enter(() => readSettings(runtime, this.#handle));
    }

    /** Releases the engine; every later call throws. */
    dispose() {
        if (this.#handle === 0) return;
        const runtime = this.#runtime;
        runtime.enter(() => runtime.exports.CE16DESTROYINSTANCE(this.#handle));
        live.unregister(this);
        this.#handle = 0;
    }
}

if (typeof Symbol.dispose === 'symbol') Engine.prototype[Symbol.dispose] = Engine.prototype.dispose;

const compiled = new FinalizationRegistry(({ runtime, pointer }) => runtime.exports.kalven_formula_free(pointer));

/** A formula compiled once (engine.compile), run at any cell and over tables of records. */
class Formula {
    #engine;
    #runtime;
    #pointer;
    #references;

    constructor(engine, runtime, pointer, text, column, row) {
        this.#engine = engine;
        this.#runtime = runtime;
        this.#pointer = pointer;
        /** The text as given. */
        this.text = text;
        /** The compile cell: the cell it is written for. */
        this.column = column;
        this.row = row;
        compiled.register(this, { runtime, pointer }, this);
        Object.freeze(this);
    }

    #use() {
        if (this.#pointer === 0) throw new Error('kalven: the formula was disposed');
        return this.#engine.use();
    }

    /**
     * The value at the cell `at` ({ column, row } or a name; the compile
     * cell when none): its relative references moved by as much as `at`
     * lies from the compile cell, as a spreadsheet fills a formula.
     */
    run(at, options) {
        const [runtime, handle] = this.#use();
        const { column, row } = at === undefined ? this : cellAt(at);
        const cells = callCells(options, this.#engine.cells());
        return runtime.enter(() => {
            const code = runtime.withCells(handle, cells, () =>
                runtime.exports.kalven_run(handle, this.#pointer, column, row, runtime.value)
            );
            if (code !== OK) throw runtime.failure(code);
            return runtime.result(handle, runtime.i32[runtime.value >> 2]);
        });
    }

    /**
     * The formula once per record of a table: `columns` maps column letters
     * ("A", "B", ...) to arrays of one length, a Float64Array (or other
     * numbers) or an array of cell values; each record stands in the
     * formula's own row. Gives { numbers, kinds }: each record's number (0
     * unless a number) and kind (Kind), and with { texts: true } the texts
     * of the string results.
     */
    runRows(columns, options = {}) {
        const [runtime, handle] = this.#use();
        if (options === null || typeof options !== 'object') throw new TypeError('kalven: the options are an object');
        for (const name of Object.keys(options)) {
            if (name !== 'cells' && name !== 'texts') throw new TypeError(`kalven: unknown option "${name}" of runRows`);
        }
        const which = textChoices.indexOf(options.texts ?? 'none');
        if (which < 0) throw new RangeError(`kalven: texts is "strings" or "all", not ${JSON.stringify(options.texts)}`);
        const { list, count } = tableColumns(columns);
        const cells = callCells({ cells: options.cells }, this.#engine.cells());
        return runtime.enter(() => runtime.runRows(handle, this.#pointer, list, count, cells, which));
    }

    /**
     * The cells and ranges it reads, at its compile cell: each { firstColumn,
     * firstRow, lastColumn, lastRow, absolute } (absolute: 1 first column, 2
     * first row, 4 last column, 8 last row written with "$").
     */
    get references() {
        const [runtime] = this.#use();
        if (this.#references === undefined) {
            this.#references = runtime.enter(() => {
                const exports = runtime.exports;
                const count = exports.kalven_formula_references(this.#pointer, 0, 0);
                runtime.table.reserve(10 * count);
                const at = runtime.table.at;
                exports.kalven_formula_references(this.#pointer, at, count);
                const list = [];
                for (let i = 0; i < count; i++) {
                    const r = (at + 10 * i) >> 1;
                    const [firstColumn, lastColumn, firstRow, lastRow] = runtime.u16.subarray(r, r + 4);
                    const absolute = runtime.u8[at + 10 * i + 8];
                    list.push(Object.freeze({ firstColumn, firstRow, lastColumn, lastRow, absolute }));
                }
                return Object.freeze(list);
            });
        }
        return this.#references.slice();
    }

    /** Its bytecode, ending with the end code 3. */
    get bytecode() {
        const [runtime] = this.#use();
        return runtime.enter(() => {
            const length = runtime.exports.kalven_formula_bytecode(this.#pointer, runtime.bytes, BYTECODE_SIZE);
            return runtime.u8.slice(runtime.bytes, runtime.bytes + length);
        });
    }

    /** Frees the formula; every later call throws. */
    dispose() {
        if (this.#pointer === 0) return;
        // Not while a call runs: it may be running this very formula.
        this.#runtime.enter(() => this.#runtime.exports.kalven_formula_free(this.#pointer));
        compiled.unregister(this);
        this.#pointer = 0;
    }
}

if (typeof Symbol.dispose === 'symbol') Formula.prototype[Symbol.dispose] = Formula.prototype.dispose;

// The cell of an `at` argument: { column, row } (column 0 = A ... 255 = IV,
// row 1 ... 8192) or a cell name.
function cellAt(at) {
    if (typeof at === 'string') return parseCellName(at);
    if (at !== null && typeof at === 'object') {
        const { column, row } = at;
        if (Number.isInteger(column) && column >= 0 && column < COLUMNS && Number.isInteger(row) && row >= 1 && row <= ROWS) {
            return { column, row };
        }
        throw new RangeError(`kalven: { column: ${column}, row: ${row} } is no cell (column 0 to 255, row 1 to 8192)`);
    }
    throw new TypeError(`kalven: a cell is { column, row } or a name such as "B7", not ${describe(at)}`);
}

// The columns of runRows: [{ column, name, numbers | values }] and the
// number of records, which every column holds.
function tableColumns(columns) {
    if (columns === null || typeof columns !== 'object') {
        throw new TypeError('kalven: the columns are an object (or Map) of column letters and arrays');
    }
    const list = [];
    const seen = new Map();
    let count;
    const entries = columns instanceof Map ? columns.entries() : Object.entries(columns);
    for (const [key, data] of entries) {
        const name = String(key);
        const column = parseColumnName(name);
        if (seen.has(column)) throw new RangeError(`kalven: columns named twice: ${JSON.stringify(seen.get(column))} and ${JSON.stringify(name)}`);
        seen.set(column, name);
        let entry;
        if (data instanceof Float64Array) {
            entry = { column, name, numbers: data };
        } else if (ArrayBuffer.isView(data) && !(data instanceof DataView) && !(data instanceof BigInt64Array || data instanceof BigUint64Array)) {
            entry = { column, name, numbers: Float64Array.from(data) };
        } else if (Array.isArray(data)) {
            entry = data.every((v) => typeof v === 'number') ? { column, name, numbers: data } : { column, name, values: data };
        } else {
            throw new TypeError(`kalven: column ${name} is an array or a typed array of numbers, not ${describe(data)}`);
        }
        const length = (entry.numbers ?? entry.values).length;
        if (count !== undefined && length !== count) {
            throw new RangeError(`kalven: column ${name} holds ${length} records, column ${list[0].name} ${count}`);
        }
        count = length;
        list.push(entry);
    }
    return { list, count: count ?? 0 };
}

const sheets = new FinalizationRegistry(({ runtime, pointer, handle }) => {
    if (runtime.busy) return;
    runtime.exports.kalven_sheet_free(pointer);
    runtime.exports.CE16DESTROYINSTANCE(handle);
});

// The texts of a sheet's cells go to and from the code page through an
// engine instance of its own with the sheet's settings, which gives the
// hints of its formulas too.
const CSV_VALUES = 0; // KALVEN_CSV_VALUES
const CSV_FORMULAS = 1;
const CSV_REPORT_SIZE = 16; // kalven_csv_report

/**
 * A sheet (createSheet): cells that hold numbers, strings and formulas,
 * recalculated in dependency order when what they read changes.
 */
class Sheet {
    #runtime;
    #pointer;
    #handle; // the instance of the sheet's texts

    constructor(runtime, pointer, handle) {
        this.#runtime = runtime;
        this.#pointer = pointer;
        this.#handle = handle;
        sheets.register(this, { runtime, pointer, handle }, this);
    }

    #use() {
        if (this.#pointer === 0) throw new Error('kalven: the sheet was disposed');
        return this.#runtime;
    }

    // Writes the text into the formula buffer for the sheet, in its code
    // page; NUL, which would end it, is refused.
    #text(runtime, text, what) {
        if (typeof text !== 'string') throw new TypeError(`kalven: ${what} is a string, not ${describe(text)}`);
        const nul = runtime.encode(this.#handle, text, runtime.formula, what);
        if (nul >= 0) throw new RangeError(`kalven: ${what} holds U+0000 at index ${nul}, which ends a text`);
        return runtime.formula.at;
    }

    // An entry's outcome: null, or for a formula that does not compile the
    // CompileError of its diagnosis (its cell holds it, and its value is ERR).
    #entered(runtime, code, text) {
        if (code === OK) return null;
        const why = runtime.scratch;
        if (code === NOT_A_FORMULA && runtime.u8[runtime.u32[(why >> 2) + 1]] !== 0) {
            const hint = runtime.exports.kalven_hint(this.#handle, runtime.formula.at);
            return new CompileError(
                text,
                runtime.u16[why >> 1],
                runtime.readText(runtime.u32[(why >> 2) + 1]),
                hint === 0 ? null : runtime.engineText(this.#handle, hint)
            );
        }
        throw runtime.failure(code);
    }

    #call(code) {
        if (code !== OK) throw this.#runtime.failure(code);
    }

    /**
     * Enters the text as a user types it into the cell: a number as a
     * whole is that number, a text beginning with + - . ( @ # $ a formula,
     * one beginning with ' " or ^ the string after that character, anything
     * else a string, "" empties the cell. Gives null, or the CompileError
     * of a formula that does not compile (the cell holds it, its value ERR).
     */
    enter(cell, text) {
        return this.#enterText(cell, text, 'entry', 'kalven_sheet_enter');
    }

    /** Sets the cell to a formula, whatever its first character; gives what enter gives. */
    setFormula(cell, text) {
        return this.#enterText(cell, text, 'formula', 'kalven_sheet_set_formula');
    }

    // enter and setFormula: the text converted, handed to the named export
    // (kalven_sheet_enter or kalven_sheet_set_formula), and its outcome.
    #enterText(cell, text, what, call) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        return runtime.enter(() => {
            const at = this.#text(runtime, text, `the ${what} of ${cellName(column, row)}`);
            const code = runtime.exports[call](this.#pointer, column, row, at, runtime.scratch);
            return this.#entered(runtime, code, text);
        });
    }

    /** Sets the cell to a number (a finite one). */
    setNumber(cell, number) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        if (typeof number !== 'number' || !Number.isFinite(number)) {
            throw new RangeError(`kalven: a sheet's number is a finite number, not ${String(number)}`);
        }
        runtime.enter(() => this.#call(runtime.exports.kalven_sheet_set_number(this.#pointer, column, row, number)));
    }

    /** Sets the cell to a string, whatever it holds. */
    setString(cell, text) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        runtime.enter(() => {
            const at = this.#text(runtime, text, `the string of ${cellName(column, row)}`);
            this.#call(runtime.exports.kalven_sheet_set_string(this.#pointer, column, row, at));
        });
    }

    /** Empties the cell. */
    clear(cell) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        runtime.enter(() => this.#call(runtime.exports.kalven_sheet_clear(this.#pointer, column, row)));
    }

    /**
     * Enters rows of cells from the cell `at` (A1 when none), in one batch
     * and one call into the engine: a number is set as it is, a string is
     * entered as typed, NA and ERR are the formulas @NA and @ERR, and null,
     * undefined or a missing cell of a shorter row empties its cell. Gives
     * the number of formulas that did not compile (see diagnosis).
     */
    enterRows(rows, at) {
        const runtime = this.#use();
        const { column, row } = at === undefined ? { column: 0, row: 1 } : cellAt(at);
        if (!Array.isArray(rows) || !rows.every(Array.isArray)) throw new TypeError('kalven: the rows are an array of arrays');
        const height = rows.length;
        const width = rows.reduce((most, cells) => Math.max(most, cells.length), 0);
        if (column + width > COLUMNS || row + height - 1 > ROWS) {
            throw new RangeError(`kalven: ${height} rows of ${width} cells from ${cellName(column, row)} do not fit the sheet`);
        }
        const count = width * height;
        const kinds = new Uint8Array(count);
        const numbers = new Float64Array(count);
        const texts = [];
        const textCells = [];
        for (let r = 0; r < height; r++) {
            const cells = rows[r];
            for (let c = 0; c < width; c++) {
                const i = r * width + c;
                let value = cells[c];
                if (value === NA) value = '@NA';
                else if (value === ERR) value = '@ERR';
                if (typeof value === 'number') {
                    if (!Number.isFinite(value)) {
                        throw new RangeError(`kalven: cell ${cellName(column + c, row + r)} is ${value}, not a finite number`);
                    }
                    kinds[i] = 1;
                    numbers[i] = value;
                } else if (typeof value === 'string') {
                    const nul = value.indexOf('\0');
                    if (nul >= 0) {
                        throw new RangeError(`kalven: the entry of ${cellName(column + c, row + r)} holds U+0000 at index ${nul}, which ends a text`);
                    }
                    kinds[i] = 2;
                    texts.push(value);
                    textCells.push(i);
                } else if (value !== undefined && value !== null) {
                    throw new TypeError(
                        `kalven: cell ${cellName(column + c, row + r)} holds ${describe(value)}, not a number, a string, NA, ERR, null or undefined`
                    );
                }
            }
        }
        return runtime.enter(() => {
            const joined = texts.join('\0');
            const align = (n) => (n + 7) & ~7;
            runtime.table.reserve(8 * count + align(count) + joined.length + 1 + 8);
            const numbersAt = runtime.table.at;
            const kindsAt = numbersAt + 8 * count;
            const textsAt = kindsAt + align(count);
            try {
                runtime.encodeAt(this.#handle, joined, textsAt, 'the rows');
            } catch (error) {
                if (!(error instanceof RangeError) || error.index === undefined) throw error;
                // Which cell: the texts are joined with one NUL between each.
                let k = 0;
                let start = 0;
                while (start + texts[k].length < error.index) start += texts[k++].length + 1;
                const i = textCells[k];
                throw unencodableError(texts[k], error.index - start, `the entry of ${cellName(column + (i % width), row + Math.floor(i / width))}`);
            }
            runtime.f64.set(numbers, numbersAt >> 3);
            runtime.u8.set(kinds, kindsAt);
            const uncompiled = runtime.scratch;
            const code = runtime.exports.kalven_wasm_sheet_enter_block(
                this.#pointer, column, row, width, height, kindsAt, numbersAt, textsAt, uncompiled
            );
            if (code !== OK) throw runtime.failure(code);
            return runtime.u32[uncompiled >> 2];
        });
    }

    /** The cell's value, current: a number, a string, NA, ERR, or null when the cell is empty. */
    value(cell) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        return runtime.enter(() => {
            this.#call(runtime.exports.kalven_sheet_value(this.#pointer, column, row, runtime.value));
            const kind = runtime.i32[runtime.value >> 2];
            return kind === 0 ? null : runtime.result(this.#handle, kind);
        });
    }

    /** The cell's value as the engine writes it ("" when the cell is empty). */
    text(cell) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        return runtime.enter(() => {
            this.#call(runtime.exports.kalven_sheet_value(this.#pointer, column, row, runtime.value));
            return runtime.engineText(this.#handle, runtime.value + VALUE_TEXT);
        });
    }

    /**
     * The cell's entry: what enter takes to make the cell again (a
     * formula's text, a number's shortest text, a string with a leading "'"
     * where it would be read as something else; "" when the cell is empty).
     */
    formula(cell) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        return runtime.enter(() =>
            this.#giveText(runtime, (out, size, length) =>
                runtime.exports.kalven_sheet_formula_text(this.#pointer, column, row, out, size, length)
            )
        );
    }

    // A text a call sizes and writes (kalven_sheet_formula_text,
    // kalven_sheet_write_csv), read from the code page.
    #giveText(runtime, write) {
        const length = runtime.sizes;
        this.#call(write(runtime.table.at, runtime.table.size, length));
        let size = runtime.u32[length >> 2];
        if (size >= runtime.table.size) {
            runtime.table.reserve(size + 1);
            this.#call(write(runtime.table.at, runtime.table.size, length));
            size = runtime.u32[length >> 2];
        }
        return runtime.pageText(this.#handle, runtime.table.at, size);
    }

    /** Why the cell's formula does not compile: a CompileError, or null. */
    diagnosis(cell) {
        const runtime = this.#use();
        const { column, row } = cellAt(cell);
        return runtime.enter(() => {
            const why = runtime.scratch;
            this.#call(runtime.exports.kalven_sheet_diagnosis(this.#pointer, column, row, why));
            if (runtime.u8[runtime.u32[(why >> 2) + 1]] === 0) return null;
            const offset = runtime.u16[why >> 1];
            const reason = runtime.readText(runtime.u32[(why >> 2) + 1]);
            const text = this.#giveText(runtime, (out, size, length) =>
                runtime.exports.kalven_sheet_formula_text(this.#pointer, column, row, out, size, length)
            );
            const hint = runtime.exports.kalven_hint(this.#handle, this.#text(runtime, text, 'the formula'));
            return new CompileError(text, offset, reason, hint === 0 ? null : runtime.engineText(this.#handle, hint));
        });
    }

    /** Begins a batch: the changes until the matching commit are recalculated once, at the commit. */
    begin() {
        const runtime = this.#use();
        runtime.enter(() => this.#call(runtime.exports.kalven_sheet_begin(this.#pointer)));
    }

    /** Ends a batch; the outermost commit recalculates. */
    commit() {
        const runtime = this.#use();
        runtime.enter(() => {
            const code = runtime.exports.kalven_sheet_commit(this.#pointer);
            if (code === NOT_A_FORMULA) throw new Error('kalven: commit without begin');
            this.#call(code);
        });
    }

    /** Calls `change` (with the sheet) in a batch, and commits even when it throws; gives what it gives. */
    batch(change) {
        if (typeof change !== 'function') throw new TypeError('kalven: a batch is a function');
        this.begin();
        try {
            return change(this);
        } finally {
            this.commit();
        }
    }

    /**
     * Defines the range name for a cell or range address ("B7", "A1..A12";
     * made absolute), or with null deletes it; every formula that writes the
     * name is compiled again.
     */
    defineName(name, reference) {
        const runtime = this.#use();
        if (typeof name !== 'string') throw new TypeError(`kalven: a name is a string, not ${describe(name)}`);
        if (reference !== null && typeof reference !== 'string') {
            throw new TypeError(`kalven: a name's reference is an address or null, not ${describe(reference)}`);
        }
        runtime.enter(() => {
            const nul = runtime.encode(this.#handle, name, runtime.cellText, 'the name');
            if (nul >= 0) throw new RangeError(`kalven: the name holds U+0000 at index ${nul}, which ends a text`);
            const referenceAt = reference === null ? 0 : this.#text(runtime, reference, 'the reference');
            const code = runtime.exports.kalven_sheet_define_name(this.#pointer, runtime.cellText.at, referenceAt);
            if (code === NOT_A_FORMULA) {
                throw new RangeError(
                    reference === null
                        ? `kalven: the sheet has no name ${JSON.stringify(name)}`
                        : `kalven: ${JSON.stringify(name)} for ${JSON.stringify(reference)}: a name is 1 to 15 letters, ` +
                          'digits and _, not beginning with a digit or like a cell address (Q1SALES, AB12), and the ' +
                          'reference a cell or range address such as B7 or A1..A12'
                );
            }
            this.#call(code);
        });
    }

    /** The function mode of the sheet's formulas: 'complete' (a new sheet's) or 'faithful'. */
    setFunctionMode(mode) {
        const runtime = this.#use();
        const value = functionMode(mode);
        runtime.enter(() => this.#call(runtime.exports.kalven_sheet_set_function_mode(this.#pointer, value)));
    }

    /** The cells that lie on a cycle, by name ("A1"), in walk order (by columns). */
    cycles() {
        const runtime = this.#use();
        return runtime.enter(() => {
            const exports = runtime.exports;
            const count = exports.kalven_sheet_cycles(this.#pointer, 0, 0);
            runtime.table.reserve(10 * count);
            const at = runtime.table.at;
            exports.kalven_sheet_cycles(this.#pointer, at, count);
            const names = [];
            for (let i = 0; i < count; i++) {
                const r = (at + 10 * i) >> 1;
                names.push(cellName(runtime.u16[r], runtime.u16[r + 2]));
            }
            return names;
        });
    }

    /** The columns and rows up to the last that holds anything: { columns, rows } (0 for an empty sheet). */
    get extent() {
        const runtime = this.#use();
        return runtime.enter(() => {
            const at = runtime.scratch;
            this.#call(runtime.exports.kalven_sheet_extent(this.#pointer, at, at + 2));
            return { columns: runtime.u16[at >> 1], rows: runtime.u16[(at + 2) >> 1] };
        });
    }

    /**
     * Enters CSV text (fields separated by commas, records by line breaks,
     * quoted fields with "" for a quotation mark), each field as typed, in
     * one batch; an empty field leaves its cell alone, and a field that
     * begins with "=" is kept as a string. Gives { records, equalsFields,
     * uncompiled, hint }.
     */
    readCsv(text) {
        const runtime = this.#use();
        if (typeof text !== 'string') throw new TypeError(`kalven: CSV text is a string, not ${describe(text)}`);
        return runtime.enter(() => {
            runtime.table.reserve(text.length + 1);
            const length = runtime.encodeAt(this.#handle, text, runtime.table.at, 'the CSV text');
            const report = runtime.value; // room for a kalven_csv_report
            const code = runtime.exports.kalven_sheet_read_csv(this.#pointer, runtime.table.at, length, report);
            if (code === NOT_A_FORMULA) {
                throw new RangeError(
                    'kalven: the text is not CSV a sheet can read (a quotation mark inside an unquoted field, a quoted ' +
                        'field not closed, more than 8192 records or 256 fields)'
                );
            }
            this.#call(code);
            const [records, equalsFields, uncompiled, hint] = runtime.u32.subarray(report >> 2, (report + CSV_REPORT_SIZE) >> 2);
            return { records, equalsFields, uncompiled, hint: runtime.readText(hint) };
        });
    }

    /**
     * The sheet as CSV text, from A1 to its extent, one line per row: each
     * cell's value as the engine writes it, or with { formulas: true } each
     * cell's entry.
     */
    toCsv(options = {}) {
        const runtime = this.#use();
        if (options === null || typeof options !== 'object') throw new TypeError('kalven: the options are an object');
        const what = options.formulas ? CSV_FORMULAS : CSV_VALUES;
        return runtime.enter(() =>
            this.#giveText(runtime, (out, size, length) =>
                runtime.exports.kalven_sheet_write_csv(this.#pointer, what, out, size, length)
            )
        );
    }

    /** Releases the sheet; every later call throws. */
    dispose() {
        if (this.#pointer === 0) return;
        const runtime = this.#runtime;
        runtime.enter(() => {
            runtime.exports.kalven_sheet_free(this.#pointer);
            runtime.exports.CE16DESTROYINSTANCE(this.#handle);
        });
        sheets.unregister(this);
        this.#pointer = 0;
    }
}

if (typeof Symbol.dispose === 'symbol') Sheet.prototype[Symbol.dispose] = Sheet.prototype.dispose;

/**
 * Creates a sheet. Options: decimal, listSeparator, thousands (as
 * createEngine's) and functions ('complete', a sheet's default, or
 * 'faithful').
 */
async function createSheet(options = {}) {
    if (options === null || typeof options !== 'object') throw new TypeError('kalven: the options are an object');
    for (const name of Object.keys(options)) {
        if (!(name in settingNames) && name !== 'functions') throw new TypeError(`kalven: unknown option "${name}" of a sheet`);
    }
    const wanted = [];
    for (const [name, index] of Object.entries(settingNames)) {
        if (options[name] !== undefined) wanted.push([index, name, settingCharacter(name, options[name])]);
    }
    const mode = options.functions === undefined ? undefined : functionMode(options.functions);
    const runtime = await load();
    const [pointer, handle] = runtime.enter(() => {
        const exports = runtime.exports;
        const at = runtime.scratch;
        let code = exports.CE16CREATEINSTANCE(at);
        if (code === NO_INSTANCE) throw new EngineError(code, 'no instance handle free');
        if (code !== OK) throw runtime.failure(code);
        const created = runtime.u16[at >> 1];
        try {
            if (wanted.length > 0) applySettings(runtime, created, wanted);
            code = exports.kalven_settings(created, at + 8);
            if (code === OK) code = exports.kalven_sheet_create(at, at + 8);
            if (code === NO_INSTANCE) throw new EngineError(code, 'no instance handle free');
            if (code !== OK) throw runtime.failure(code);
            const sheet = runtime.u32[at >> 2];
            if (mode !== undefined) exports.kalven_sheet_set_function_mode(sheet, mode);
            return [sheet, created];
        } catch (error) {
            exports.CE16DESTROYINSTANCE(created);
            throw error;
        }
    });
    return new Sheet(runtime, pointer, handle);
}

/** The kinds of runRows: a record's value is a number, a string, NA or ERR. */
const Kind = Object.freeze({ number: KIND_NUMBER, string: KIND_STRING, na: KIND_NA, err: KIND_ERR });

function formulaText(formula) {
    if (typeof formula !== 'string') throw new TypeError(`kalven: a formula is a string, not ${describe(formula)}`);
    return formula;
}

// A state of the random generator: an integer from 0 to 2^32 - 1.
function randomState(state) {
    if (!Number.isInteger(state) || state < 0 || state > 0xffffffff) {
        throw new RangeError(`kalven: a random state is an integer from 0 to 4294967295, not ${String(state)}`);
    }
    return state;
}

function readSettings(runtime, handle) {
    const at = runtime.scratch;
    let code = runtime.exports.kalven_settings(handle, at);
    if (code !== OK) throw runtime.failure(code);
    const settings = {
        decimal: runtime.pageText(handle, at, 1),
        listSeparator: runtime.pageText(handle, at + 1, 1),
        thousands: runtime.pageText(handle, at + 2, 1),
    };
    code = runtime.exports.kalven_function_mode(handle, at);
    if (code !== OK) throw runtime.failure(code);
    settings.functions = functionModes[runtime.i32[at >> 2]];
    return settings;
}

const settingNames = { decimal: 0, listSeparator: 1, thousands: 2 };
const optionNames = new Set([...Object.keys(settingNames), 'functions', 'seed', 'cells']);

// A national character: one character other than NUL.
function settingCharacter(name, value) {
    if (typeof value !== 'string' || value.length !== 1 || value === '\0') {
        throw new RangeError(`kalven: ${name} is one character, not ${JSON.stringify(value)}`);
    }
    return value;
}

// Its byte in the code page of the instance `handle`: one character the
// page holds.
function settingByte(runtime, handle, name, value) {
    runtime.encode(handle, value, runtime.cellText, name);
    return runtime.u8[runtime.cellText.at];
}

function functionMode(name) {
    if (typeof name !== 'string') throw new TypeError(`kalven: functions is "faithful" or "complete", not ${describe(name)}`);
    const mode = functionModes.indexOf(name);
    if (mode < 0) throw new RangeError(`kalven: functions is "faithful" or "complete", not ${JSON.stringify(name)}`);
    return mode;
}

// Gives the instance the national characters wanted ([index, name, value]
// each). One the engine refuses (kalven_set_settings) is a RangeError that
// names it: the library takes only printable characters that no formula or
// result can be mistaken for, and a decimal character other than the
// argument separator.
function applySettings(runtime, handle, wanted) {
    const exports = runtime.exports;
    const at = runtime.scratch;
    const bytes = wanted.map(([, name, value]) => settingByte(runtime, handle, name, value));
    let code = exports.kalven_settings(handle, at);
    if (code !== OK) throw runtime.failure(code);
    const current = runtime.u8.slice(at, at + 3);
    runtime.u16[(at + 4) >> 1] = CODE_PAGE; // the page every text is converted in
    wanted.forEach(([index], i) => {
        runtime.u8[at + index] = bytes[i];
    });
    code = exports.kalven_set_settings(handle, at);
    if (code === OK) return;
    if (code !== NOT_A_FORMULA) throw runtime.failure(code);
    // Which one: each alone, as the thousands character, the one no other
    // character has to differ from.
    for (const [i, [, name, value]] of wanted.entries()) {
        runtime.u8.set(current, at);
        runtime.u8[at + 2] = bytes[i];
        if (exports.kalven_set_settings(handle, at) !== OK) {
            throw new RangeError(
                `kalven: ${name} ${JSON.stringify(value)} is not usable: a national character is printable and ` +
                    'is no digit, letter, space, quotation mark or one of + - * / ^ = < > & # % ! @ $ ( )'
            );
        }
    }
    runtime.u8.set(current, at);
    const shown = (index) => wanted.find(([i]) => i === index)?.[2] ?? runtime.pageText(handle, at + index, 1);
    throw new RangeError(
        `kalven: the decimal character ${JSON.stringify(shown(0))} is the argument separator (listSeparator) too: ` +
            'the two must differ'
    );
}

/**
 * Creates an engine. Options: decimal, listSeparator, thousands (one
 * character each; by default '.', ',' and ','), functions ('faithful', the
 * default, or 'complete'), seed (the random generator's state) and cells.
 */
async function createEngine(options = {}) {
    if (options === null || typeof options !== 'object') throw new TypeError('kalven: the options are an object');
    for (const name of Object.keys(options)) {
        if (!optionNames.has(name)) throw new TypeError(`kalven: unknown option "${name}"`);
    }
    const cells = cellReader(options.cells);
    const wanted = [];
    for (const [name, index] of Object.entries(settingNames)) {
        if (options[name] !== undefined) wanted.push([index, name, settingCharacter(name, options[name])]);
    }
    const mode = options.functions === undefined ? undefined : functionMode(options.functions);
    const seed = options.seed === undefined ? undefined : randomState(options.seed);
    const runtime = await load();
    const handle = runtime.enter(() => {
        const exports = runtime.exports;
        const at = runtime.scratch;
        const code = exports.CE16CREATEINSTANCE(at);
        if (code === NO_INSTANCE) throw new EngineError(code, 'no instance handle free');
        if (code !== OK) throw runtime.failure(code);
        const created = runtime.u16[at >> 1];
        try {
            if (wanted.length > 0) applySettings(runtime, created, wanted);
            if (mode !== undefined) exports.kalven_set_function_mode(created, mode);
            if (seed !== undefined) exports.kalven_seed_random(created, seed);
        } catch (error) {
            exports.CE16DESTROYINSTANCE(created);
            throw error;
        }
        return created;
    });
    return new Engine(runtime, handle, cells);
}

export { createEngine, createSheet, NA, ERR, Kind, CompileError, EngineError };
