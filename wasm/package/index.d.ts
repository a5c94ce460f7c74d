// Type declarations of the kalven package (index.js).

/** The value NA ("not available"): Symbol.for('kalven.NA'). */
export declare const NA: unique symbol;
/** The error value ERR: Symbol.for('kalven.ERR'). */
export declare const ERR: unique symbol;

/** What a formula evaluates to: a number, a string, NA or ERR. */
export type Value = number | string | typeof NA | typeof ERR;

/** What a cell holds: a number, a string, NA, ERR, or null or undefined when it is empty. */
export type CellValue = Value | null | undefined;

/**
 * The cells that references read: an object or Map of cell names ("A1",
 * "iv8192"; "$" marks are ignored), read once when the engine is created, or
 * a function asked for each cell as it is read (column 0 = A ... 255 = IV,
 * row 1 ... 8192).
 */
export type Cells =
    | Readonly<Record<string, CellValue>>
    | ReadonlyMap<string, CellValue>
    | ((column: number, row: number) => CellValue);

export interface EngineOptions {
    /** The decimal character: '.' (the default) or another single character. */
    decimal?: string;
    /** The argument separator: ',' (the default); ';' always separates too. */
    listSeparator?: string;
    /** The thousands character: ',' (the default). */
    thousands?: string;
    /** The cells that cell and range references read. */
    cells?: Cells;
}

/** An engine's national settings. */
export interface Settings {
    decimal: string;
    listSeparator: string;
    thousands: string;
}

/** One @function of the function list. */
export interface FunctionInfo {
    /** The name as a formula writes it, with its "(" when it takes arguments: "@PMT(", "@PI". */
    readonly name: string;
    /** How it is called: "@PMT(principal, rate, term)". */
    readonly signature: string;
    /** One line on what it gives. */
    readonly description: string;
}

/** A text that does not compile. */
export declare class CompileError extends Error {
    /** The text as given. */
    readonly formula: string;
    /** Index in the text (a leading "+" counts) where it stopped being a formula; its length when it ended too early. */
    readonly offset: number;
    /** Why: "operand expected", "formula ends too early", ... */
    readonly reason: string;
}

/** Any other failure: a result code of the C interface and its text. */
export declare class EngineError extends Error {
    readonly code: number;
    /** The code's text: "evaluation stack full", ... */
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
    calc(formula: string): Value;
    /** The engine's exact display text of the formula's value; throws as calc. */
    text(formula: string): string;
    /** The formula's bytecode, ending with the end code 3; throws as calc. */
    bytecode(formula: string): Uint8Array;
    /** Every row of the function list. */
    functions(): FunctionInfo[];
    /** The engine's national settings. */
    readonly settings: Settings;
    /** The engine's version, such as "1.1.0". */
    readonly version: string;
    /** Releases the engine; every later call throws. */
    dispose(): void;
}

/** Creates an engine; the first call loads kalven.wasm. */
export declare function createEngine(options?: EngineOptions): Promise<Engine>;
