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
    /** Gives @RAND this state (0 to 2^32 - 1): the next @RAND is (state * 0xB2B0B2E5 + 0x25C2FE09 mod 2^32) / 2^32. */
    seedRandom(state: number): void;
    /** Every row of the function list. */
    functions(): FunctionInfo[];
    /** The engine's national settings and function mode. */
    readonly settings: Settings;
    /** The engine's version, such as "1.1.0". */
    readonly version: string;
    /** Releases the engine; every later call throws. */
    dispose(): void;
}

/** Creates an engine; the first call loads kalven.wasm. */
export declare function createEngine(options?: EngineOptions): Promise<Engine>;
