// Type declarations of the kalven package (index.js; the build copies them
// to index.d.cts for the CommonJS entry, index.cjs).

/**
 * NA or ERR: a frozen object, the same one in every copy of the package a
 * program loads (globalThis[Symbol.for('kalven.NA')]); compare by identity.
 * JSON.stringify writes it as {"kind":"na"} or {"kind":"err"}, String() as
 * "NA" or "ERR".
 */
export interface Special<Kind extends 'na' | 'err'> {
    readonly kind: Kind;
    toString(): string;
}

/** The value NA ("not available"). */
export declare const NA: Special<'na'>;
/** The error value ERR. */
export declare const ERR: Special<'err'>;

/** What a formula evaluates to: a number, a string, NA or ERR. */
export type Value = number | string | typeof NA | typeof ERR;

/** What a cell holds: a number, a string, NA, ERR, or null or undefined when it is empty. */
export type CellValue = Value | null | undefined;

/**
 * The cells that references read: an object or Map of cell names ("A1",
 * "iv8192"; "$" marks are ignored; a cell named twice is a RangeError),
 * read once when the engine is created (or the call made), or a function
 * asked for each cell as it is read (column 0 = A ... 255 = IV, row 1 ...
 * 8192).
 */
export type Cells =
    | Readonly<Record<string, CellValue>>
    | ReadonlyMap<string, CellValue>
    | ((column: number, row: number) => CellValue);

/** The function mode: 'faithful' (the default) leaves 52 functions as NA, 'complete' computes them. */
export type FunctionMode = 'faithful' | 'complete';

export interface EngineOptions {
    /** The decimal character: '.' (the default) or another single character. */
    decimal?: string;
    /** The argument separator: ',' (the default); ';' always separates too. */
    listSeparator?: string;
    /** The thousands character: ',' (the default). */
    thousands?: string;
    /** Which @functions are computed: 'faithful' (the default) or 'complete'. */
    functions?: FunctionMode;
    /** The state of the @RAND generator, an integer from 0 to 2^32 - 1 (by default the seed of the module's load). */
    seed?: number;
    /** The cells that cell and range references read. */
    cells?: Cells;
}

/** What a call may bring: its own cells (null for none) instead of the engine's. */
export interface CallOptions {
    cells?: Cells | null;
}

/** An engine's national settings and function mode: createEngine(settings) makes another alike. */
export interface Settings {
    decimal: string;
    listSeparator: string;
    thousands: string;
    functions: FunctionMode;
}

/** One @function of the function list. */
export interface FunctionInfo {
    /** The name as a formula writes it, with its "(" when it takes arguments: "@PMT(", "@PI". */
    readonly name: string;
    /** How it is called: "@PMT(principal, rate, term)". */
    readonly signature: string;
    /** One line on what it gives. */
    readonly description: string;
    /** Whether the faithful function mode computes it (else it yields NA there). */
    readonly computedFaithful: boolean;
    /** Whether the complete function mode computes it. */
    readonly computedComplete: boolean;
}

/** A text that does not compile. */
export declare class CompileError extends Error {
    /** The text as given. */
    readonly formula: string;
    /** Index in the text (a leading "+" counts) where it stopped being a formula; its length when it ended too early. */
    readonly offset: number;
    /** Why: "operand expected", "formula ends too early", ... */
    readonly reason: string;
    /**
     * For a text written as other spreadsheets write formulas, what this
     * language writes: "formulas begin with + or @: +2*3" for "=2*3"; null
     * when the text shows no such habit.
     */
    readonly hint: string | null;
}

/** Any other failure: a result code of the C interface and its text. */
export declare class EngineError extends Error {
    readonly code: number;
    /** The code's text: "evaluation stack full", "no instance handle free", ... */
    readonly text: string;
    /** The engine's own message about the failure; "" when it gave none. */
    readonly engineMessage: string;
}

/** A cell: its column (0 = A ... 255 = IV) and row (1 ... 8192), or its name, such as "B7". */
export type CellAddress = { column: number; row: number } | string;

/** The kinds of runRows's records: Kind.number 1, Kind.string 2, Kind.na 3, Kind.err 4. */
export declare const Kind: {
    readonly number: 1;
    readonly string: 2;
    readonly na: 3;
    readonly err: 4;
};

/** One column of a table: its records' numbers, or their cell values. */
export type TableColumn =
    | Float64Array
    | Float32Array
    | Int32Array
    | Uint32Array
    | Int16Array
    | Uint16Array
    | Int8Array
    | Uint8Array
    | readonly CellValue[];

/** runRows's table: each column's letters ("A", "b", "IV") and its records. */
export type Table = Readonly<Record<string, TableColumn>> | ReadonlyMap<string, TableColumn>;

export interface RowsOptions extends CallOptions {
    /** The result texts to give: of the string results, or of every record. */
    texts?: 'strings' | 'all';
}

/** What runRows gives: record k's number (0 unless a number), its kind and, when asked, its text. */
export interface Rows {
    numbers: Float64Array;
    kinds: Uint8Array;
    /** With texts: 'strings', each string result's text (undefined elsewhere); with 'all', every record's. */
    texts?: (string | undefined)[];
}

/** A cell or range a formula reads, at its compile cell. */
export interface Reference {
    readonly firstColumn: number;
    readonly firstRow: number;
    readonly lastColumn: number;
    readonly lastRow: number;
    /** Bits for the coordinates written with "$": 1 first column, 2 first row, 4 last column, 8 last row. */
    readonly absolute: number;
}

/** A formula compiled once: run at any cell, and once per record of a table. */
export interface Formula {
    /** The text as given. */
    readonly text: string;
    /** The compile cell's column (0 = A). */
    readonly column: number;
    /** The compile cell's row (from 1). */
    readonly row: number;
    /**
     * The value with the current cell at `at` (the compile cell when none):
     * relative references move by as much as `at` lies from the compile
     * cell, absolute ones stay. Throws EngineError for an internal error.
     */
    run(at?: CellAddress, options?: CallOptions): Value;
    /**
     * The formula once per record of the table, each record standing in the
     * formula's own row: a reference to that row in a bound column reads the
     * record's field; every other cell comes from the cells.
     */
    runRows(columns: Table, options?: RowsOptions): Rows;
    /** The cells and ranges it reads. */
    readonly references: Reference[];
    /** Its bytecode, ending with the end code 3: what engine.bytecode gives for the text. */
    readonly bytecode: Uint8Array;
    /** Frees the formula; every later call throws. */
    dispose(): void;
}

export interface Engine {
    /**
     * The formula's value: a number for a number, a string for a string, NA
     * or ERR. Throws CompileError when the text does not compile, RangeError
     * when it holds a character code page 1004 cannot hold, EngineError for
     * any other failure.
     */
    calc(formula: string, options?: CallOptions): Value;
    /** The engine's exact display text of the formula's value; throws as calc. */
    text(formula: string, options?: CallOptions): string;
    /**
     * The values of an array of formulas (any iterable but a string will
     * do), in order: each a value, or in its place the error calc would
     * throw for it. What goes wrong with the cells is thrown.
     */
    calcMany(formulas: readonly string[], options?: CallOptions): (Value | CompileError | EngineError | RangeError)[];
    /** Compiles without evaluating: null when the text compiles, else the error calc would throw, returned. */
    check(formula: string): CompileError | EngineError | RangeError | null;
    /** The formula's bytecode, ending with the end code 3; throws as calc. */
    bytecode(formula: string): Uint8Array;
    /** Compiles the formula once, for the cell `at` (A1 when none); throws as calc. */
    compile(formula: string, at?: CellAddress): Formula;
    /** Gives @RAND this state (0 to 2^32 - 1): the next @RAND is (state * 0xB2B0B2E5 + 0x25C2FE09 mod 2^32) / 2^32. */
    seedRandom(state: number): void;
    /** Every row of the function list. */
    functions(): FunctionInfo[];
    /** The engine's national settings and function mode. */
    readonly settings: Settings;
    /** The engine's version, such as "1.2.0". */
    readonly version: string;
    /** Releases the engine; every later call throws. */
    dispose(): void;
}

export interface SheetOptions {
    /** The decimal character: '.' (the default) or another single character. */
    decimal?: string;
    /** The argument separator: ',' (the default); ';' always separates too. */
    listSeparator?: string;
    /** The thousands character: ',' (the default). */
    thousands?: string;
    /** Which @functions are computed: 'complete' (a sheet's default) or 'faithful'. */
    functions?: FunctionMode;
}

/** What a cell of enterRows holds: a number, a text entered as typed, NA, ERR, or null or undefined for an empty cell. */
export type Entry = number | string | typeof NA | typeof ERR | null | undefined;

/** What readCsv read. */
export interface CsvReport {
    /** The records (lines) read. */
    records: number;
    /** The fields that began with "=", kept as strings. */
    equalsFields: number;
    /** The formulas that did not compile. */
    uncompiled: number;
    /** "formulas begin with + or @" when equalsFields > 0, else "". */
    hint: string;
}

/**
 * A sheet: 256 columns by 8192 rows of cells, each empty, a number, a
 * string or a formula with its value, recalculated in dependency order when
 * what a formula reads changes (before a call that changes it returns, or
 * at the commit of a batch).
 */
export interface Sheet {
    /**
     * Enters the text as a user types it: a number as a whole is that
     * number; a text beginning with + - . ( @ # $ is a formula; one
     * beginning with ' " or ^ is the string after that character; anything
     * else is a string; "" empties the cell. Gives null, or the CompileError
     * of a formula that does not compile (the cell holds it; its value is ERR).
     */
    enter(cell: CellAddress, text: string): CompileError | null;
    /** Sets a formula, whatever its first character; gives what enter gives. */
    setFormula(cell: CellAddress, text: string): CompileError | null;
    /** Sets a finite number. */
    setNumber(cell: CellAddress, number: number): void;
    /** Sets a string, whatever it holds. */
    setString(cell: CellAddress, text: string): void;
    /** Empties the cell. */
    clear(cell: CellAddress): void;
    /**
     * Enters rows of cells from `at` (A1 when none) in one batch and one call:
     * numbers as they are, strings as typed, NA and ERR as @NA and @ERR, null,
     * undefined and the cells a shorter row lacks empty. Gives the number of
     * formulas that did not compile.
     */
    enterRows(rows: readonly (readonly Entry[])[], at?: CellAddress): number;
    /** The cell's value: a number, a string, NA, ERR, or null for an empty cell. */
    value(cell: CellAddress): Value | null;
    /** The cell's value as the engine writes it; "" for an empty cell. */
    text(cell: CellAddress): string;
    /** The cell's entry, as enter takes it to make the cell again; "" for an empty cell. */
    formula(cell: CellAddress): string;
    /** Why the cell's formula does not compile; null when it compiles or the cell holds none. */
    diagnosis(cell: CellAddress): CompileError | null;
    /** Begins a batch: recalculated once, at the outermost commit. */
    begin(): void;
    /** Ends a batch. */
    commit(): void;
    /** Calls change(sheet) between begin and commit (committing also when it throws); gives what it gives. */
    batch<T>(change: (sheet: Sheet) => T): T;
    /** Defines a range name for an address ("B7", "A1..A12"), or with null deletes it. */
    defineName(name: string, reference: string | null): void;
    /** Sets the function mode of every formula of the sheet. */
    setFunctionMode(mode: FunctionMode): void;
    /** The cells that lie on a cycle, by name ("A1"), by columns. */
    cycles(): string[];
    /** The columns and rows up to the last that holds anything. */
    readonly extent: { columns: number; rows: number };
    /** Enters CSV text, each field as typed (a field beginning with "=" kept as a string), in one batch. */
    readCsv(text: string): CsvReport;
    /** The sheet as CSV text: each cell's value as the engine writes it, or with { formulas: true } its entry. */
    toCsv(options?: { formulas?: boolean }): string;
    /** Releases the sheet; every later call throws. */
    dispose(): void;
}

/** Creates a sheet; the first call of the module loads kalven.wasm. */
export declare function createSheet(options?: SheetOptions): Promise<Sheet>;

/** Creates an engine; the first call loads kalven.wasm. */
export declare function createEngine(options?: EngineOptions): Promise<Engine>;
