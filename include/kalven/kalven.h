/*
 * kalven.h - the C interface of KALVEN, the Vireo Spreadsheet Cell Engine.
 *
 * A host creates an engine instance, hands it one formula text at a time and
 * receives the value, as display text and as a typed value:
 *
 *     uint16_t h;
 *     kalven_value v;
 *     if (CE16CREATEINSTANCE(&h) == KALVEN_OK && kalven_evaluate(h, "+10/4", &v) == KALVEN_OK)
 *         printf("%s %g\n", v.text, v.number);   // prints 2.5 2.5
 *     CE16DESTROYINSTANCE(h);
 *
 * The first five entry points (WEP to CEHANDLEWM_WININICHANGE) are the
 * engine's original interface; the kalven_ calls extend it. Every entry
 * point that takes an instance handle returns a 16-bit result code: one of
 * the KALVEN_ codes below, each named. kalven_result_text gives a short text
 * for any code.
 *
 * Threads: instances are independent of one another. Any number of them
 * may be used on any threads at the same time, and each call gives exactly
 * what it gives when every call runs on one thread. Instances may be created
 * and destroyed on any thread, and handed from thread to thread. One instance
 * entered by several threads at once takes their calls in turn: a call waits
 * until the one already inside the instance has returned. Destroying an
 * instance waits in the same way for a call another thread is making on it;
 * once CE16DESTROYINSTANCE has returned, every call with its handle returns
 * KALVEN_NO_INSTANCE (until the number is issued again; see
 * CE16DESTROYINSTANCE). So a cell reader must not wait for another thread
 * that calls the reader's instance (a deadlock), and its own calls on that
 * instance return KALVEN_REENTERED (see "Cells"). The message handler may be installed from any thread
 * at any time (see kalven_set_message_handler). kalven_result_text,
 * kalven_version, kalven_function_count and kalven_function_info read
 * constant data and may be called from any thread at any time; so do the
 * calls that read a prepared formula, which never changes once made (see
 * Prepared formulas). The profile
 * is found through the environment (KALVEN_PROFILE, XDG_CONFIG_HOME, HOME)
 * when the library is loaded and by CEHANDLEWM_WININICHANGE: a host that
 * changes the environment while such a call runs on another thread races
 * with it, as with any getenv.
 *
 * If library initialisation fails when the library is loaded (a string of
 * its string table cannot be loaded), the engine stays unready: WEP then returns 0, kalven_function_count 0, and
 * every entry point that takes a handle returns KALVEN_NO_INSTANCE without
 * touching its arguments.
 */
#ifndef KALVEN_KALVEN_H
#define KALVEN_KALVEN_H

#include <stddef.h>
#include <stdint.h>

/* KALVEN_VERSION and KALVEN_VERSION_MAJOR, _MINOR, _PATCH: the version of
 * the build these headers come from. */
#include "kalven/kalven_version.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KALVEN_API __attribute__((visibility("default")))
#else
#define KALVEN_API
#endif

/* Size of a result text buffer (CE16CALCNOW, kalven_value), terminator
 * included. */
#define KALVEN_RESULT_SIZE 242

/* The longest bytecode of a formula, in bytes (kalven_bytecode). */
#define KALVEN_BYTECODE_SIZE 2048

/* ---- Result codes ---------------------------------------------------------
 *
 * Every number an entry point can return. The KALVEN_ERROR_ codes are
 * internal error numbers: a fatal error inside the engine abandoned the
 * request. Its message is reported first (see the message handler below);
 * the instance stays usable. */
enum {
    KALVEN_OK = 0,                        /* success */
    KALVEN_ERROR_BYTECODE_FULL = 1,       /* the 2048-byte bytecode buffer is full */
    KALVEN_ERROR_OPERATOR_STACK_FULL = 4, /* the compiler's operator stack (124 entries) is full */
    KALVEN_ERROR_LINK_DRIVE = 13,         /* a link reference's file name has ":" second after a non-letter */
    KALVEN_ERROR_STACK_FULL = 15,         /* the evaluation stack (61 values) is full */
    KALVEN_NOT_A_FORMULA = 19,            /* the text is empty, does not begin like a formula or does not
                                             compile; also a null pointer or an unusable argument */
    KALVEN_ERROR_UNDEFINED_BYTECODE = 21, /* the interpreter met a bytecode without a handler */
    KALVEN_ERROR_LINK_NAME_TOO_LONG = 40, /* a link reference's file name reaches 127 characters */
    KALVEN_ERROR_NO_STRING_MEMORY = 68,   /* no memory for the string area (or past 65535 bytes of strings) */
    KALVEN_ERROR_NO_CELL_MEMORY = 72,     /* no memory to hold the cells of a range (see kalven_set_cell_reader) */
    KALVEN_NO_INSTANCE = 70,              /* no instance: none could be created (no instance handle free, or
                                             no memory), the handle names none, or the library failed to
                                             initialise */
    KALVEN_REENTERED = 73,                /* the call was made from inside the instance's own cell reader,
                                             during the evaluation that reads the cell: nothing was done (see
                                             "Cells") */
    KALVEN_BUFFER_TOO_SMALL = 74,         /* a text does not fit the caller's buffer (kalven_from_utf8,
                                             kalven_to_utf8): nothing is written past it */
    KALVEN_ERROR_UNEXPECTED = 99          /* an unexpected failure inside the library (no message) */
};

/* A short English text for a result code ("success", "not a formula",
 * "evaluation stack full", ...): a static text, never NULL or empty, for
 * unknown codes too. */
KALVEN_API const char* kalven_result_text(uint16_t code);

/* The version of the library that is loaded: its own KALVEN_VERSION.
 * Compare it with the KALVEN_VERSION a host was built with. */
KALVEN_API const char* kalven_version(void);

/* ---- The original entry points -------------------------------------------- */

/* Termination entry. The code is ignored. Returns 1 (0 when the library
 * failed to initialise). */
KALVEN_API uint16_t WEP(uint16_t code);

/* Creates an instance: a private copy of the library's initial engine
 * state, with the national settings read when the library was loaded, and
 * a string area of its own (1024 bytes to begin with). Stores its handle in
 * *handle and returns KALVEN_OK; returns KALVEN_NO_INSTANCE when no instance
 * handle is free (an instance holds two of the 65535, so at most 32767
 * instances live at once; the C++ wrapper says "no instance handle free"),
 * when no memory can be had or when handle is null, without a message;
 * KALVEN_ERROR_NO_STRING_MEMORY when the memory of the string area cannot
 * be had; or another internal error number. On any failure *handle is
 * unchanged and nothing is kept. */
KALVEN_API uint16_t CE16CREATEINSTANCE(uint16_t* handle);

/* Releases an instance and its string area. Returns KALVEN_OK, or
 * KALVEN_NO_INSTANCE when the handle names no instance (released before, or
 * never issued); nothing is touched then.
 *
 * A call that another thread is making on the instance is waited for, and
 * returns as it would have. From then on the handle names no instance: every
 * call with it returns KALVEN_NO_INSTANCE, a call that was waiting to enter
 * the instance too. The number comes back only when CE16CREATEINSTANCE
 * issues it again: handles are issued in turn from 1 to 65535 and round
 * again, skipping those in use, and each instance holds two (one for its
 * string area), so a released number is issued again only after every other
 * free number has been. Called from the message handler during a call on the
 * same instance, it returns KALVEN_OK at once, the handle names no instance
 * from then on, and the instance is released when that call returns. */
KALVEN_API uint16_t CE16DESTROYINSTANCE(uint16_t handle);

/* Evaluates one formula.
 *
 * formula: a zero-terminated text. It is UPPER-CASED IN PLACE, in the
 *     caller's buffer, before anything else happens, whatever the outcome:
 *     a string literal or any text in read-only memory makes the process
 *     fault. Use kalven_evaluate to leave the text untouched. The text is
 *     not otherwise modified. A leading "+" is skipped; after it the text may
 *     hold at most 241 characters, else the result is KALVEN_NOT_A_FORMULA.
 * result: a buffer of KALVEN_RESULT_SIZE (242) bytes. On success it receives
 *     the result text and its terminator: a number in the general style with
 *     the national decimal character, "NA", "ERR", or a string's text. On
 *     any failure it is not written.
 *
 * Returns KALVEN_OK, KALVEN_NOT_A_FORMULA, KALVEN_NO_INSTANCE (the handle
 * names no instance: neither buffer is touched) or an internal error
 * number. A null formula or result pointer gives KALVEN_NOT_A_FORMULA and
 * nothing is touched. kalven_diagnose tells where and why a text does not
 * compile. */
KALVEN_API uint16_t CE16CALCNOW(uint16_t handle, char* formula, char* result);

/* Passes on the notice that the system profile changed. A null pointer, or
 * a name equal to "INTL" after upper-casing a to z, makes the instance read
 * its settings (see kalven_settings) from the system profile again; any
 * other name is ignored. The text is not modified. Returns KALVEN_OK;
 * KALVEN_NO_INSTANCE when the handle names no instance. */
KALVEN_API uint16_t CEHANDLEWM_WININICHANGE(uint16_t handle, const char* application);

/* ---- Typed results --------------------------------------------------------- */

/* The kind of a formula's value. */
typedef enum {
    KALVEN_EMPTY = 0,  /* an empty cell of a sheet (kalven_sheet_value); no formula has this value */
    KALVEN_NUMBER = 1, /* a number */
    KALVEN_STRING,     /* a string: text holds it */
    KALVEN_NA,         /* NA, "not available" (cell references without a cell reader) */
    KALVEN_ERR         /* ERR, the error value (7/0, @SQRT(-1)) */
} kalven_kind;

typedef struct {
    kalven_kind kind;
    /* KALVEN_NUMBER: the value rounded to the nearest double, ties away from
     * zero, exactly as the engine rounds whenever it stores a value; else 0. */
    double number;
    /* Exactly the text CE16CALCNOW writes for the formula, terminated. */
    char text[KALVEN_RESULT_SIZE];
} kalven_value;

/* Evaluates one formula as CE16CALCNOW does, with the same result codes and
 * the same result text, but never writes the formula: the engine upper-cases
 * its own copy, so a string literal or read-only text is fine. The kind is
 * that of the value the evaluation left.
 *
 * On success *out receives the value and KALVEN_OK is returned; on any
 * failure *out is not written. Returns KALVEN_NOT_A_FORMULA (also for a null
 * formula or out, when nothing is touched), KALVEN_NO_INSTANCE or an internal
 * error number. */
KALVEN_API uint16_t kalven_evaluate(uint16_t handle, const char* formula, kalven_value* out);

/* ---- Compile diagnostics --------------------------------------------------- */

typedef struct {
    /* Byte offset in the text as given (a leading "+" counts) of the
     * character where the text stopped being a formula; the text's length
     * when it ended too early. */
    uint16_t offset;
    /* Why, as a static English text, never NULL: "not a formula", "formula
     * ends too early", "missing closing parenthesis", "operand expected",
     * "unknown function", ...; "" when the text compiles. */
    const char* reason;
} kalven_diagnosis;

/* Compiles one formula, as CE16CALCNOW would, without evaluating it and
 * without writing the text.
 *
 * Returns KALVEN_OK when the text compiles (*out = {0, ""});
 * KALVEN_NOT_A_FORMULA when it does not, with the offset and the reason in
 * *out; an internal error number for a fatal error during compilation (such
 * as KALVEN_ERROR_OPERATOR_STACK_FULL), with *out = {the offset of the token
 * being read, kalven_result_text(code)}; KALVEN_NO_INSTANCE for a bad
 * handle. A null formula or out gives KALVEN_NOT_A_FORMULA and nothing is
 * touched. */
KALVEN_API uint16_t kalven_diagnose(uint16_t handle, const char* formula, kalven_diagnosis* out);

/* ---- Hints for spreadsheet habits ------------------------------------------
 *
 * A hint for a text that is not a formula because it is written as other
 * spreadsheets write formulas, with the text as this language writes it
 * where that can be done without changing what it means (and the rewrite
 * compiles):
 *
 *     "=2*3"           formulas begin with + or @: +2*3
 *     "SUM(1,2)"       functions are written @SUM(: @SUM(1,2)
 *     "@SUM(A1:A3)"    ranges are written A1..A3: @SUM(A1..A3)
 *     "@SUM(1, 2)"     no spaces between arguments: @SUM(1,2)
 *     "=AND(1,0)"      formulas begin with + or @; conditions are joined with
 *                      #AND# or #OR# and negated with #NOT#: +(1#AND#0)
 *     "=PMT(0.01,12,1000)"  formulas begin with + or @; functions are written
 *                      @PMT(principal, rate, term)
 *
 * The habits it knows: a leading "=" (or a text that lacks only its "+"),
 * function names without "@" or with other spreadsheets' names (AVERAGE for
 * @AVG, STDEVP for @STD, ...), "PI()" for @PI, TRUE and FALSE, ranges written
 * with ":", AND, OR and NOT as functions, #N/A, and spaces outside strings.
 * Several habits give their advice in that order, joined by "; ". A
 * function whose arguments mean something else there (PMT, VAR, INT, ...)
 * gets its signature and no rewrite.
 *
 * Returns NULL when the text compiles (it is a formula), shows no habit, is
 * longer than 1024 characters, or is a null pointer, and when the handle
 * names no instance or the call is made from inside the instance's cell
 * reader. The text is compiled as kalven_diagnose compiles it (an internal
 * error during compilation is reported as there); the text is not written,
 * nothing is evaluated, and the result codes of every other call stay what
 * they are.
 *
 * The text returned lives in the instance: it stays valid and unchanged
 * until the next kalven_hint on the same instance, or until the instance is
 * destroyed. A host that uses one instance on several threads copies the
 * hint before another thread can call kalven_hint on that instance. */
KALVEN_API const char* kalven_hint(uint16_t handle, const char* formula);

/* ---- Bytecode -------------------------------------------------------------- */

/* Compiles one formula without evaluating it or writing the text, and gives
 * its bytecode: the instructions the interpreter runs, in reverse-Polish
 * order, ending with the end code 0x03.
 *
 * On success *length receives the bytecode's length (at most
 * KALVEN_BYTECODE_SIZE) and, when it is at most size, the bytes are copied
 * to bytes; when the buffer is too small nothing is written to it (call
 * again with *length bytes). bytes may be null when size is 0.
 *
 * Returns KALVEN_OK, KALVEN_NOT_A_FORMULA (the text does not compile; also
 * for a null formula or length, or a null bytes with a nonzero size, when
 * nothing is touched), KALVEN_NO_INSTANCE or an internal error number. On
 * any failure neither bytes nor *length is written. */
KALVEN_API uint16_t kalven_bytecode(uint16_t handle, const char* formula, uint8_t* bytes, size_t size, size_t* length);

/* ---- Settings -------------------------------------------------------------- */

/* Sort orders of string comparison: the collation tables "NumbersLast"
 * (the default), "NumbersFirst" and "ASCII". */
enum { KALVEN_SORT_NUMBERS_LAST = 0, KALVEN_SORT_NUMBERS_FIRST = 1, KALVEN_SORT_ASCII = 2 };

/* An instance's settings, with the profile keys they are read from. */
struct kalven_settings {
    char decimal;        /* decimal character: [INTL] sDecimal, default '.' */
    char list_separator; /* argument separator: [INTL] sList, default ','; ';' always separates too */
    char thousands;      /* thousands character: [INTL] sThousand, default ',' */
    uint16_t code_page;  /* the texts' character set, their upper-casing: [KALVEN] CodePage, 1004 (default),
                            850 or 437 */
    uint16_t sort_order; /* string comparison: [KALVEN] SortOrder, a KALVEN_SORT_ value */
};

/* Stores the instance's settings in *out. Returns KALVEN_OK;
 * KALVEN_NOT_A_FORMULA for a null out; KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_settings(uint16_t handle, struct kalven_settings* out);

/* Gives the instance these settings. Every result is then byte for byte
 * what a profile holding the same settings gives. A later
 * CEHANDLEWM_WININICHANGE or kalven_read_profile replaces them.
 *
 * Each of the three characters is a byte of the code page given with them,
 * and must be a printable character that no formula or result can mistake
 * for anything else: not a digit (nor a superscript or a fraction), a letter
 * (of any alphabet of the page), a space, a quotation mark (" and the
 * typographic ones), or one of + - * / ^ = < > & # % ! @ $ ( ). So ".", ",",
 * ";", "'", ":", the middle dot and the no-break space are usable. The
 * decimal character must differ from the argument separator.
 *
 * Returns KALVEN_OK; KALVEN_NOT_A_FORMULA, changing nothing, for a null
 * pointer, a character that is not usable (a zero one included), a decimal
 * character equal to the argument separator, a code page other than 1004,
 * 850 and 437, or an unknown sort order; KALVEN_NO_INSTANCE. A profile is
 * read as it always was (see kalven_read_profile). */
KALVEN_API uint16_t kalven_set_settings(uint16_t handle, const struct kalven_settings* settings);

/* Gives the instance exactly the settings of the instance `from`, whatever
 * they are: also characters that a profile gave and kalven_set_settings
 * would refuse. So a host that shares its work out among instances on
 * several threads gives each what the first one has. Returns KALVEN_OK, or
 * KALVEN_NO_INSTANCE when either handle names no instance (nothing is
 * changed then). */
KALVEN_API uint16_t kalven_copy_settings(uint16_t handle, uint16_t from);

/* Reads the instance's settings from the INI file at path, exactly as the
 * system profile is read (the file named by KALVEN_PROFILE, else
 * $XDG_CONFIG_HOME/kalven/profile.ini or ~/.config/kalven/profile.ini): a
 * setting that the file does not hold, or a file that cannot be read, gives
 * that setting's default. A national character is the first character of
 * its value: a UTF-8 character is written in the code page of the profile's
 * CodePage (a character the page lacks gives the default), any other byte is
 * taken as it is. A character kalven_set_settings would refuse is still
 * used, and reported as a line on standard error, as every value the engine
 * cannot use is. The file may be UTF-8 (with or without a byte-order mark),
 * UTF-16 or single-byte text of the code page. Returns KALVEN_OK;
 * KALVEN_NOT_A_FORMULA for a null path (nothing is changed);
 * KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_read_profile(uint16_t handle, const char* path);

/* ---- Random numbers ---------------------------------------------------------
 *
 * @RAND is a generator over a 32-bit state in each instance: each @RAND
 * makes the state state * 0xB2B0B2E5 + 0x25C2FE09 (modulo 2^32) and yields
 * the new state / 2^32, a number from 0 up to 1. The state is seeded once,
 * from the time of day (its seconds and hundredths), when the library is
 * loaded, and every instance starts from that seed: instances created
 * during one load of the library draw the same sequence, each advancing
 * its own copy, and an instance keeps its place from call to call for as
 * long as it lives. (That is the engine's original behaviour; a host that
 * wants different or repeatable sequences seeds its instances.) */

/* Gives the instance's generator this state: the next @RAND yields
 * (state * 0xB2B0B2E5 + 0x25C2FE09 modulo 2^32) / 2^32, so the state
 * 0x1E32321E gives 0x6022AEDF / 2^32 (0.37552922195754945) first and the
 * state 0 gives 0x25C2FE09 / 2^32. Returns KALVEN_OK; KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_seed_random(uint16_t handle, uint32_t state);
/* ---- Text in UTF-8 ---------------------------------------------------------
 *
 * The engine reads and writes single-byte text in the instance's code page
 * (kalven_settings: 1004, the default, 850 or 437), one byte a character;
 * all three write ASCII as ASCII. These two calls convert between that page
 * and UTF-8, with the page the instance has when they are called:
 *
 *     char text[KALVEN_RESULT_SIZE];
 *     size_t n, bad;
 *     if (kalven_from_utf8(h, "+\"Ú\"", 5, text, sizeof text - 1, &n, &bad) == KALVEN_OK) {
 *         text[n] = '\0';                                  // 4 bytes: + " 0xDA "
 *         kalven_evaluate(h, text, &v);                     // v.text holds 0xDA, not "Ê"
 *         kalven_to_utf8(h, v.text, strlen(v.text), utf8, sizeof utf8, &n, &bad);  // "Ú"
 *     }
 *
 * Both take `length` bytes of text (NUL bytes are characters like any
 * other: U+0000 is the byte 0) and write at most `size` bytes to out,
 * without a terminator; out may be null when size is 0. *written receives
 * the length of the whole conversion, also when it does not fit: when it is
 * larger than size the result is KALVEN_BUFFER_TOO_SMALL, out holds its first
 * size bytes, and nothing is written past them (call again with *written
 * bytes). A null written, or a null text or out with a nonzero length or
 * size, gives KALVEN_NOT_A_FORMULA and touches nothing; KALVEN_NO_INSTANCE
 * for a handle that names no instance.
 *
 * Both may be called on any instance at any time, also from a cell reader or
 * a message handler during a call on the same instance: they read nothing of
 * the instance but its code page. */

/* "No offset": no character stopped the conversion, no byte was undefined. */
#define KALVEN_NO_OFFSET SIZE_MAX

/* UTF-8 text to the instance's code page. Returns KALVEN_OK when every
 * character has a byte in the page (*bad_offset = KALVEN_NO_OFFSET);
 * KALVEN_NOT_A_FORMULA when one has none (U+20AC in code page 1004, and
 * U+FFFD in every page) or the text is not valid UTF-8 (a stray or missing
 * continuation byte, an overlong form, a surrogate, past U+10FFFF): then
 * *bad_offset is that character's byte offset in utf8, and *written and out
 * hold the conversion of the text before it, as above. bad_offset may be
 * null. */
KALVEN_API uint16_t kalven_from_utf8(uint16_t handle, const char* utf8, size_t length, char* out, size_t size,
                                     size_t* written, size_t* bad_offset);

/* Text of the instance's code page to UTF-8. Every byte converts: a byte
 * the page leaves undefined (in code page 1004: 0x80, 0x81, 0x83, 0x8D to
 * 0x90, 0x9D, 0x9E) is written as U+FFFD, and *undefined_offset receives
 * the offset in text of the first such byte, else KALVEN_NO_OFFSET. A
 * character takes one to three bytes of UTF-8, so 3 * length bytes always
 * suffice. Returns KALVEN_OK or KALVEN_BUFFER_TOO_SMALL (see above);
 * undefined_offset may be null. */
KALVEN_API uint16_t kalven_to_utf8(uint16_t handle, const char* text, size_t length, char* out, size_t size,
                                   size_t* written, size_t* undefined_offset);

/* ---- Cells ----------------------------------------------------------------
 *
 * The engine keeps no cells: without a cell reader every cell and range
 * reference evaluates to NA. A host that has cells installs a reader, and
 * the references of the formulas of that instance read their values from it:
 *
 *     static void read_cell(void *sheet, uint16_t column, uint16_t row, kalven_cell *out) {
 *         if (column == 0 && row <= 3) { out->kind = KALVEN_CELL_NUMBER; out->number = row; }
 *     }
 *     kalven_set_cell_reader(h, read_cell, NULL);
 *     kalven_evaluate(h, "@SUM(A1..B3)/A3", &v);   // (1+2+3)/3: B1..B3 are empty
 *
 * - A single cell reference is the cell's value: a number, a string, NA or
 *   ERR; an empty cell is the number 0. A number is the double converted
 *   exactly to the engine's value (-0.0 is 0); a double that is not finite
 *   (infinity, NaN) is ERR, and so is a subnormal double (below about
 *   2.2E-308, such as 4.9E-324): the engine holds no number that small, and
 *   a literal or a result that small is the ERR of underflow too
 *   (+1E-99*1E-99*1E-99*1E-20 is ERR), so the cell prints ERR and every
 *   operation on it gives ERR.
 * - A range is read by columns, left to right, each column from top to
 *   bottom, whichever corner the formula names first. Empty cells are
 *   skipped; every other cell is one argument of the kind it holds, exactly
 *   as if it had been written as an argument in that place. So @SUM, @AVG,
 *   @COUNT, @MIN, @MAX, @VAR and @STD give what they give for such arguments:
 *   a string counts as 0 (and as an item), ERR wins over NA, and @COUNT
 *   counts the cells that are not empty. A range may hold every cell of the
 *   sheet: the list functions walk it without the evaluation stack. For
 *   @SUM, @AVG, @VAR and @STD, whose result depends on the order in which
 *   the cells meet, the engine holds one range's values at a time in memory
 *   of the instance's own (8 bytes a cell that is not empty), kept for the
 *   next request and released with the instance; when that memory cannot be
 *   had the request fails with KALVEN_ERROR_NO_CELL_MEMORY. @COUNT, @MIN and
 *   @MAX need none.
 * - In the faithful function mode (the default) the functions that need
 *   more of a worksheet than its values (@VLOOKUP, @HLOOKUP, @INDEX, @COLS,
 *   @ROWS, @CELL, @S, @N, @@, the database functions @DSUM ... @DSTD, @NPV,
 *   @IRR) yield NA, without reading their ranges; the complete mode
 *   computes them from the cells (see kalven_set_function_mode). A link
 *   reference (+<<file>>A1) is what it was in both.
 * - A string is text of the instance's code page, taken as it is (not
 *   upper-cased; kalven_from_utf8 converts UTF-8 to it, also here). A
 *   string longer than 239 characters (the longest string value the engine
 *   makes), a null text, and a kind that is none of the five are ERR.
 * - Relative references are seen from cell A1, as they are compiled.
 *
 * The reader is called on the calling thread, during the call that
 * evaluates the formula (CE16CALCNOW, kalven_evaluate): each cell of a range
 * exactly once, in the order above, when its list function takes the range,
 * and a single reference once each time the formula names it. The complete
 * function mode's functions of cells read the cells they look at, each time
 * they look: a lookup its keys up to the one it finds, @INDEX one cell, a
 * database function the criteria again for each record. Before each call
 * *out is { KALVEN_CELL_EMPTY, 0, NULL }; the reader fills in what the cell
 * holds. The engine copies a
 * string's text before it calls the reader again or returns, and keeps no
 * pointer of the reader's beyond the call. A C++ exception that leaves it
 * ends the call with KALVEN_ERROR_UNEXPECTED. Compiling alone
 * (kalven_diagnose, kalven_bytecode, kalven_hint) never calls it.
 *
 * The reader must not use its own instance, but to convert text
 * (kalven_from_utf8 and kalven_to_utf8, which read nothing but the code
 * page). Any other call with the instance's handle made from inside the
 * reader (on the reader's thread, directly or through a message handler
 * that another instance's call raised) returns KALVEN_REENTERED at once and
 * does nothing: CE16DESTROYINSTANCE does not destroy, kalven_set_cell_reader
 * changes nothing, kalven_hint gives NULL. The evaluation that is reading
 * the cell goes on as if the call had not been made. Calls on other
 * instances are allowed. (A message handler's calls on the instance whose
 * call raised the message stay allowed: see kalven_set_message_handler.) A
 * reader that hands the work to another thread and waits for it, while that
 * thread calls the same instance, deadlocks: that call waits, like every
 * call of another thread, until the one inside the instance (the evaluation
 * waiting for its reader) has returned. */

typedef enum {
    KALVEN_CELL_EMPTY = 0, /* nothing in the cell */
    KALVEN_CELL_NUMBER,    /* number holds the value */
    KALVEN_CELL_STRING,    /* text holds the string */
    KALVEN_CELL_NA,        /* NA */
    KALVEN_CELL_ERR        /* ERR */
} kalven_cell_kind;

typedef struct kalven_cell {
    kalven_cell_kind kind;
    double number;    /* KALVEN_CELL_NUMBER */
    const char* text; /* KALVEN_CELL_STRING: zero-terminated text of the instance's code page, valid until the
                         reader is called again or the request returns */
} kalven_cell;

/* column 0 = A ... 255 = IV, row 1 ... 8192. */
typedef void (*kalven_cell_reader)(void* context, uint16_t column, uint16_t row, kalven_cell* out);

/* Installs the instance's cell reader, with the context it is called with;
 * a null reader removes it, and cell and range references are NA again.
 * Returns KALVEN_OK; KALVEN_NO_INSTANCE when the handle names no instance.
 * Installing is cheap: a host may install its reader for the duration of
 * each call only. */
KALVEN_API uint16_t kalven_set_cell_reader(uint16_t handle, kalven_cell_reader reader, void* context);

/* ---- Prepared formulas ------------------------------------------------------
 *
 * A formula compiled once and evaluated as often as a host likes: at any
 * cell (filled down or across, as a spreadsheet fills a formula), and down
 * whole tables of records without compiling it again:
 *
 *     kalven_formula *f;
 *     kalven_compile(h, "+A1*B1+C1", &f, NULL);          // written for row 1
 *     double a[] = {1, 2}, b[] = {10, 20}, c[] = {0.5, 0.25};
 *     kalven_column columns[] = {{0, a, NULL, NULL}, {1, b, NULL, NULL}, {2, c, NULL, NULL}};
 *     double numbers[2];
 *     uint8_t kinds[2];
 *     kalven_run_rows(h, f, 2, columns, 3, numbers, kinds);   // 10.5 and 40.25
 *     kalven_formula_free(f);
 *
 * The compile cell and the current cell. A formula is compiled for a cell,
 * its compile cell (A1 for kalven_compile). A reference written without "$"
 * is relative: the engine keeps its distance from the compile cell. Run at
 * another cell, the current cell, a relative column or row moves by as much
 * as the current cell lies from the compile cell, and an absolute one
 * ("$") stays: "+A1*2" compiled at A1 and run at A5 reads A5, "+$A$1*B1"
 * run at C3 reads A1 and D3. Moved past IV or row 8192 a reference comes
 * round to A or row 1 again, as the reference encoding wraps. Every
 * result of kalven_run, value, kind, code and text, is what kalven_evaluate
 * gives on the same instance for the text that names the moved cells.
 *
 * Records. kalven_run_rows evaluates the formula once per record of a
 * table whose columns the host binds to sheet columns (kalven_column). Each
 * record stands in the formula's own row, the row of its compile cell (row
 * 1 for kalven_compile), and the formula runs at its compile cell: a
 * reference to a cell of that row in a bound column, relative or absolute,
 * reads the record's field, and every other cell comes from the instance's
 * cell reader, or is empty without one. So "+A1*B1+C1" multiplies each
 * record's A and B and adds its C, "+A1/$A$1" is 1 for every record whose A
 * is not 0, and "+A1-A2" subtracts the reader's A2 from each record's A. A
 * field reads as the reader's cell would: a number (a NaN or an infinity is
 * ERR, -0.0 is 0), a string, NA, ERR or an empty cell (0 as a single
 * reference, skipped in a range). Every value and kind is what
 * kalven_evaluate gives for the formula's text with those cells.
 *
 * The formula is immutable: one formula may be run on any instance and
 * from any number of threads at once (each thread on an instance of its
 * own, or taking turns on one, as for every call). It is compiled with the
 * national settings of the instance that compiles it; it evaluates with
 * those of the instance that runs it (the decimal character of a result
 * text, the sort order of string comparisons). kalven_run_rows calls no
 * heap function per record: a table of any length runs in the memory the
 * instance already holds.
 */
typedef struct kalven_formula kalven_formula; /* opaque; immutable once made */

/* Compiles a formula as kalven_evaluate would (the same text rules: a
 * leading "+", at most 241 characters after it, upper-cased on a copy; the
 * instance's national settings) for the compile cell at column (0 = A ...
 * 255 = IV) and row (1 ... 8192), and stores the new formula in *out. The
 * caller frees it with kalven_formula_free.
 *
 * Returns KALVEN_OK. When the text does not compile it returns what
 * kalven_diagnose returns for it (KALVEN_NOT_A_FORMULA, or an internal error
 * number), sets *out to NULL and fills *why as kalven_diagnose fills its out
 * (why may be NULL). KALVEN_NOT_A_FORMULA too, with nothing touched but
 * *out (NULL) and *why ({0, "not a formula"}), for a null text or out
 * (out alone untouched then), a column above 255 or a row outside 1 to 8192;
 * KALVEN_ERROR_UNEXPECTED when no memory can be had for the formula;
 * KALVEN_NO_INSTANCE for a bad handle. */
KALVEN_API uint16_t kalven_compile_at(uint16_t handle, const char* text, uint16_t column, uint16_t row,
                                      kalven_formula** out, kalven_diagnosis* why);

/* kalven_compile_at(handle, text, 0, 1, out, why): the formula written for
 * cell A1. Its bytecode is the bytecode kalven_bytecode gives for the same
 * text. */
KALVEN_API uint16_t kalven_compile(uint16_t handle, const char* text, kalven_formula** out, kalven_diagnosis* why);

/* Frees a formula once no call uses it any more; NULL is ignored. The
 * formula must not be used, or freed, again. */
KALVEN_API void kalven_formula_free(kalven_formula* formula);

/* One cell or range a formula reads, as a rectangle: the columns (0 = A)
 * and rows (from 1) of its corners in order, whichever corner the formula
 * names first; a single cell has first == last. */
typedef struct {
    uint16_t first_column, last_column; /* 0 = A */
    uint16_t first_row, last_row;       /* from 1 */
    uint8_t absolute;                   /* bits: first column, first row, last column, last row ("$") */
} kalven_reference;

/* The bits of kalven_reference.absolute. */
enum {
    KALVEN_ABSOLUTE_FIRST_COLUMN = 1,
    KALVEN_ABSOLUTE_FIRST_ROW = 2,
    KALVEN_ABSOLUTE_LAST_COLUMN = 4,
    KALVEN_ABSOLUTE_LAST_ROW = 8
};

/* The cells and ranges the formula reads, resolved at its compile cell:
 * the precedents a host needs to order its own evaluations. Each distinct
 * reference once, in the order the formula first names it. Returns their
 * count and writes the first `size` of them to out (out may be NULL when
 * size is 0); 0 for a NULL formula. A link reference (+<<file>>A1) names a
 * cell of another file and is not listed. Reads the formula only: any
 * thread, any time. */
KALVEN_API size_t kalven_formula_references(const kalven_formula* formula, kalven_reference* out, size_t size);

/* The formula's bytecode: returns its length (at most KALVEN_BYTECODE_SIZE;
 * 0 for a NULL formula) and copies it to bytes when it is at most size
 * (nothing is written otherwise; bytes may be NULL when size is 0). */
KALVEN_API size_t kalven_formula_bytecode(const kalven_formula* formula, uint8_t* bytes, size_t size);

/* 1 when the formula calls @RAND, else 0 (also for NULL). Each evaluation of
 * such a formula takes the next number of the instance's sequence, so a
 * host that splits records over several instances or threads gets other
 * numbers than one instance running them in order: run such a formula's
 * records in order on one instance, as kalven_run_rows does. */
KALVEN_API int kalven_formula_calls_random(const kalven_formula* formula);

/* Evaluates the formula with the current cell at column (0 ... 255), row
 * (1 ... 8192): relative references moved from the compile cell by as
 * much, absolute ones as written (see above). Cells come from the
 * instance's cell reader (NA without one), called as kalven_evaluate calls
 * it. On success *out receives the value, kind and text kalven_evaluate
 * gives for the moved text, and KALVEN_OK is returned; on any failure *out
 * is not written. Returns KALVEN_NOT_A_FORMULA for a NULL formula or out, a
 * column above 255 or a row outside 1 to 8192 (nothing is touched);
 * KALVEN_NO_INSTANCE; or an internal error number (an evaluation stack that
 * the formula fills, no memory for strings or a range's cells). */
KALVEN_API uint16_t kalven_run(uint16_t handle, const kalven_formula* formula, uint16_t column, uint16_t row,
                               kalven_value* out);

/* One column of a table of records, bound to a sheet column. */
typedef struct {
    uint16_t column;          /* 0 = A ... 255 = IV */
    const double* numbers;    /* numbers[k]: this column's cell in the k-th record */
    const uint8_t* kinds;     /* NULL: every cell a number; else a kalven_cell_kind per record */
    const char* const* texts; /* the texts of KALVEN_CELL_STRING cells; may be NULL when there are none */
} kalven_column;

/* Runs the formula for records 0 to row_count - 1 (see Records above):
 * numbers[k] and kinds[k] receive record k's value, the number as
 * kalven_value.number holds it (0 unless a number) and its kalven_kind.
 * Each column's arrays hold row_count entries: numbers always (read where
 * the kind is KALVEN_CELL_NUMBER, or everywhere without kinds), kinds when
 * not NULL, texts[k] where kinds[k] is KALVEN_CELL_STRING (a NULL texts or
 * texts[k] is ERR, as from a reader; a text is code page 1004, at most 239
 * characters, else ERR). A string result gets the kind KALVEN_STRING: its
 * text comes through kalven_run_rows_with_texts. The host's cell reader, if
 * any, is called for the other cells the formula reads, on the calling
 * thread, during the call, in record order. A formula that calls @RAND
 * runs its records in order, each with the next number of the instance's
 * sequence.
 *
 * Returns KALVEN_OK, writing all row_count entries of both arrays. row_count
 * 0 returns KALVEN_OK and writes nothing (numbers, kinds and the columns'
 * arrays may then be NULL). KALVEN_NOT_A_FORMULA, writing nothing, for bad
 * input: a NULL formula; a NULL numbers or kinds; a NULL columns with a
 * column_count above 0; a column above 255 or bound twice; a column whose
 * numbers is NULL; a kinds value that is none of the five kalven_cell_kind
 * values (checked for every record before any is run). KALVEN_NO_INSTANCE.
 * An internal error number when one record's evaluation meets a fatal
 * error (reported through the message handler as for every call): the
 * records before it hold their values, and that record and every later one
 * the kind 0 (none of kalven_kind's values) and the number 0. The arrays
 * must not overlap the columns' arrays. */
KALVEN_API uint16_t kalven_run_rows(uint16_t handle, const kalven_formula* formula, size_t row_count,
                                    const kalven_column* columns, size_t column_count, double* numbers, uint8_t* kinds);

/* Receives one record's result text during kalven_run_rows_with_texts: the
 * text kalven_value.text holds for it, valid during the call only. */
typedef void (*kalven_text_sink)(void* context, size_t record, const char* text);

/* Which records' texts kalven_run_rows_with_texts hands to its sink. */
enum {
    KALVEN_TEXTS_OF_STRINGS = 1, /* only those whose value is a string */
    KALVEN_TEXTS_OF_ALL = 2      /* every record's: numbers in the general style, NA, ERR, strings */
};

/* kalven_run_rows, and for each record that `which` names, in record
 * order, sink(context, k, text) with the record's result text. The sink is
 * called on the calling thread while the instance is held: it must not
 * call the engine on the same instance. KALVEN_NOT_A_FORMULA, writing
 * nothing, for a NULL sink or a `which` that is none of the two, beside
 * kalven_run_rows's bad input. Without texts of numbers (KALVEN_TEXTS_OF_
 * STRINGS) the records run as fast as with kalven_run_rows; a text of
 * every record costs its formatting. */
KALVEN_API uint16_t kalven_run_rows_with_texts(uint16_t handle, const kalven_formula* formula, size_t row_count,
                                               const kalven_column* columns, size_t column_count, double* numbers,
                                               uint8_t* kinds, int which, kalven_text_sink sink, void* context);
/* ---- Range names -------------------------------------------------------------
 *
 * A range name is a word a formula may write where it would write a cell or
 * range address: after kalven_define_name(h, "RATE", "B7") and
 * kalven_define_name(h, "SALES", "A1..A12"), the formulas "+RATE*2" and
 * "@SUM(SALES)" compile to exactly the bytecode of "+$B$7*2" and
 * "@SUM($A$1..$A$12)": a name stands for its address made absolute, whatever
 * "$" the definition writes, and so reads the same cells from every cell.
 *
 * - A name is 1 to 15 letters, digits and "_", in any case (formulas match
 *   it in any case); it does not begin with a digit (that is read as a
 *   number), nor with one or two letters followed by a digit (that is read as
 *   a cell address): "RATE", "TAX2023", "_X" are names; "Q1SALES", "AB12",
 *   "A1" and "2X" are not.
 * - The reference is a cell or range address as a formula writes it ("B7",
 *   "$A$1..A12", "b7"), nothing before or after it.
 * - A formula may also write "!" before a name, as before an address. A name
 *   that stands for one cell is followed by what may follow a cell address.
 *   A word that is no name fails to compile as it always did.
 * - Names belong to the instance; a compiled formula keeps the words it was
 *   compiled with: redefining or deleting a name changes what later
 *   compilations give (a sheet recompiles its own formulas, see below).
 *
 * kalven_define_name defines the name for the reference, or redefines it; a
 * null reference deletes it. Returns KALVEN_OK; KALVEN_NOT_A_FORMULA, changing
 * nothing, for a null or unusable name, a reference that is no address, or a
 * deletion of a name the instance does not have; KALVEN_ERROR_NO_CELL_MEMORY
 * when no memory can be had for the name; KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_define_name(uint16_t handle, const char* name, const char* reference);

/* ---- Sheets -------------------------------------------------------------------
 *
 * A sheet holds cells, 256 columns (0 = A ... 255 = IV) by 8192 rows (1 ...
 * 8192): each empty, a number, a string, or a formula with its last value.
 * Its formulas read its cells, and it recalculates them when what they read
 * changes:
 *
 *     kalven_sheet *s;
 *     kalven_value v;
 *     kalven_sheet_create(&s, NULL);
 *     kalven_sheet_enter(s, 0, 1, "5", NULL);          // A1 = 5
 *     kalven_sheet_enter(s, 0, 2, "+A1*2", NULL);      // A2 = +A1*2
 *     kalven_sheet_set_number(s, 0, 1, 7);             // A1 = 7 ...
 *     kalven_sheet_value(s, 0, 2, &v);                 // ... and A2 is 14
 *     kalven_sheet_free(s);
 *
 * - The sheet owns an instance of its own with the settings given at
 *   creation (NULL: those a new instance has, CE16CREATEINSTANCE), whose cell
 *   reader reads the sheet; its function mode is KALVEN_FUNCTIONS_COMPLETE
 *   unless kalven_sheet_set_function_mode says otherwise.
 * - Entering a text (kalven_sheet_enter) takes it as a user types it into a
 *   cell: the empty text empties the cell; a text that the engine's number
 *   reader reads whole ("12", "-1.5", "1E5", "50%"; the instance's decimal
 *   character; nothing before it) is that number; a text that begins with one
 *   of + - . ( @ # $ is a formula; one that begins with ' " or ^ is the string
 *   after that character; anything else is the string it is. So "2024-01-05"
 *   and "1+2" are strings: the formula is written "+1+2".
 *   kalven_sheet_set_number, _set_string and _set_formula set a cell without
 *   that rule.
 * - Every formula is compiled once, at its own cell, and evaluated there: a
 *   relative reference is seen from the formula's cell, so "+A4+1" entered in
 *   B5 reads A4. Its value is what kalven_run gives for it compiled at that
 *   cell (kalven_compile_at) and run there, with the sheet's cells (a formula's cell holds its value as the double
 *   kalven_value.number gives). A formula that does not compile leaves the
 *   cell holding its text, its diagnosis (kalven_sheet_diagnosis) and the
 *   value ERR.
 * - Recalculation: after a change, the sheet evaluates exactly the formulas
 *   that depend on it, each once, after every formula they read, with no
 *   recursion (a chain of any length). A formula that calls @RAND, @NOW,
 *   @TODAY or @@ is volatile: evaluated again at every recalculation. A
 *   change outside a batch is recalculated before its call returns; between
 *   kalven_sheet_begin and kalven_sheet_commit the changes are recalculated
 *   once, at the commit (and before any read inside the batch). Batches nest:
 *   the outermost commit recalculates.
 * - Cycles: a formula on a cycle of references, and every formula that reads
 *   a cell that is (or reads one that is, ...), has the value ERR, whatever it
 *   computes; kalven_sheet_cycles lists the cells on a cycle. A change that
 *   breaks the cycle restores the values.
 * - Range names (see kalven_define_name): kalven_sheet_define_name defines,
 *   redefines or deletes one of the sheet's names, and every formula whose
 *   text writes the name is compiled again: a formula whose name is gone does
 *   not compile (ERR); defined again, it compiles.
 *
 * Every call on a sheet returns KALVEN_OK, or KALVEN_NOT_A_FORMULA (19) for a
 * null sheet or argument, a column over 255 or a row outside 1 ... 8192
 * (nothing is changed then); KALVEN_ERROR_NO_CELL_MEMORY when the sheet
 * cannot have the memory a change needs. Calls on one sheet from several
 * threads take turns; different sheets are independent. */

typedef struct kalven_sheet kalven_sheet;

/* A new sheet in *out. Returns KALVEN_OK; KALVEN_NOT_A_FORMULA for a null out
 * or unusable settings (as kalven_set_settings); KALVEN_NO_INSTANCE or
 * another code of CE16CREATEINSTANCE when no instance can be had. */
KALVEN_API uint16_t kalven_sheet_create(kalven_sheet** out, const struct kalven_settings* settings);
/* Releases the sheet and its instance (NULL: nothing). */
KALVEN_API void kalven_sheet_free(kalven_sheet* sheet);

/* Enters the zero-terminated text as a user types it (see above). why (may
 * be NULL) receives {0, ""}, or for a formula that does not compile its
 * diagnosis as kalven_diagnose gives it: the cell then holds the formula,
 * its value is ERR, and the call returns KALVEN_NOT_A_FORMULA (or the
 * internal error the compilation raised). */
KALVEN_API uint16_t kalven_sheet_enter(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text,
                                       kalven_diagnosis* why);
/* A number: a NaN or an infinity is refused (19); -0 is 0. */
KALVEN_API uint16_t kalven_sheet_set_number(kalven_sheet* sheet, uint16_t column, uint16_t row, double number);
/* A string, any text (formulas read a text longer than 239 characters as
 * ERR, as from any cell reader). */
KALVEN_API uint16_t kalven_sheet_set_string(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text);
/* A formula, whatever its first character; as kalven_sheet_enter for a
 * formula. */
KALVEN_API uint16_t kalven_sheet_set_formula(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text,
                                             kalven_diagnosis* why);
/* Empties the cell. */
KALVEN_API uint16_t kalven_sheet_clear(kalven_sheet* sheet, uint16_t column, uint16_t row);

/* The cell's value, current: an empty cell has the kind KALVEN_EMPTY, the
 * number 0 and the text ""; a number its double and result text; a string
 * its text (the first 241 bytes); a formula its last value exactly as
 * kalven_evaluate gives it. */
KALVEN_API uint16_t kalven_sheet_value(kalven_sheet* sheet, uint16_t column, uint16_t row, kalven_value* out);
/* The cell's entry: the text kalven_sheet_enter takes to make the cell
 * again: a formula's text as it was entered, a number's shortest text that
 * reads back as the same double, a string with a leading "'" when it would
 * be read as something else, "" for an empty cell. *length receives the
 * text's length (terminator not counted); when size is more than that, the
 * text and its terminator are written to out, else nothing is (out may be
 * NULL when size is 0). */
KALVEN_API uint16_t kalven_sheet_formula_text(kalven_sheet* sheet, uint16_t column, uint16_t row, char* out,
                                              size_t size, size_t* length);
/* Why the cell's formula does not compile: {0, ""} when it does, or the
 * cell holds no formula. */
KALVEN_API uint16_t kalven_sheet_diagnosis(kalven_sheet* sheet, uint16_t column, uint16_t row, kalven_diagnosis* out);

/* A batch of changes: recalculated once, at the outermost commit. A commit
 * without a begin returns KALVEN_NOT_A_FORMULA. */
KALVEN_API uint16_t kalven_sheet_begin(kalven_sheet* sheet);
KALVEN_API uint16_t kalven_sheet_commit(kalven_sheet* sheet);

/* Defines (reference NULL: deletes) one of the sheet's range names, as
 * kalven_define_name on its instance, and compiles again each formula that
 * writes it. */
KALVEN_API uint16_t kalven_sheet_define_name(kalven_sheet* sheet, const char* name, const char* reference);
/* The sheet's function mode: KALVEN_FUNCTIONS_FAITHFUL (0) or
 * KALVEN_FUNCTIONS_COMPLETE (1, a new sheet's); every formula is evaluated
 * again. Another mode is refused (19). */
KALVEN_API uint16_t kalven_sheet_set_function_mode(kalven_sheet* sheet, int mode);

/* The cells that lie on a cycle, in walk order (by columns, each from the
 * top): their count is returned (0 for a null sheet) and the first size of
 * them written to out, each a one-cell kalven_reference. */
KALVEN_API size_t kalven_sheet_cycles(kalven_sheet* sheet, kalven_reference* out, size_t size);

/* The sheet's extent: *columns the number of columns up to the last that
 * holds anything (0 when the sheet is empty), *rows likewise. */
KALVEN_API uint16_t kalven_sheet_extent(kalven_sheet* sheet, uint16_t* columns, uint16_t* rows);

/* CSV (RFC 4180: fields separated by commas, records by CRLF or LF, a
 * field in double quotes holding commas, line breaks and "" for a quotation
 * mark). kalven_sheet_read_csv enters each field of the text (length bytes)
 * as a user types it, the k-th field of the r-th record into column k - 1,
 * row r, in one batch; an empty field leaves its cell alone. A field that
 * begins with "=" is kept as the string it is, and the sheet notes it: the
 * report's hint is then "formulas begin with + or @". The report (may be
 * NULL) receives the records read, the "=" fields and the formulas that did
 * not compile. Returns KALVEN_NOT_A_FORMULA, entering nothing, for a text
 * that is not CSV (a quotation mark inside an unquoted field, a quoted field
 * not closed or followed by anything but a separator) or that does not fit
 * the sheet (more than 8192 records or 256 fields in one). */
typedef struct {
    uint32_t records;       /* records read */
    uint32_t equals_fields; /* fields that began with "=", kept as strings */
    uint32_t uncompiled;    /* formulas that did not compile */
    const char* hint;       /* "formulas begin with + or @" when equals_fields > 0, else "" */
} kalven_csv_report;
KALVEN_API uint16_t kalven_sheet_read_csv(kalven_sheet* sheet, const char* text, size_t length,
                                          kalven_csv_report* report);
/* Writes the sheet as CSV, from A1 to its extent, one record per row ending
 * in LF: with KALVEN_CSV_VALUES each cell's result text (an empty
 * cell an empty field), with KALVEN_CSV_FORMULAS each cell's entry
 * (kalven_sheet_formula_text); a field is quoted when it holds a comma, a
 * quotation mark or a line break. Sizes and writes as
 * kalven_sheet_formula_text. */
enum { KALVEN_CSV_VALUES = 0, KALVEN_CSV_FORMULAS = 1 };
KALVEN_API uint16_t kalven_sheet_write_csv(kalven_sheet* sheet, int what, char* out, size_t size, size_t* length);

/* ---- The function list ----------------------------------------------------- */

/* The library owns every row and hands out pointers to them, never an
 * array a host indexes itself, so the fields after description (since 1.2)
 * leave a host built against 1.1 as it was. */
typedef struct {
    /* The name as a formula writes it, with its "(" when the function takes
     * arguments: "@PMT(", "@PI". */
    const char* name;
    /* How it is called, such as "@PMT(principal, rate, term)". */
    const char* signature;
    /* One line on what it gives. A function the faithful mode does not
     * compute says "Not computed by default (yields NA); computed in the
     * complete function mode: ..."; one that no mode computes (none with a
     * name) "Not computed by this engine: yields NA". */
    const char* description;
    /* Since 1.2: 1 when the faithful function mode (the default) computes
     * the function, 0 when it only accepts it and yields NA. */
    uint8_t computed_faithful;
    /* Since 1.2: the same for the complete function mode. */
    uint8_t computed_complete;
} kalven_function;

/* The number of @functions the compiler knows (0 when the library failed to
 * initialise). */
KALVEN_API size_t kalven_function_count(void);

/* Function `index` (0 to kalven_function_count() - 1, in bytecode order), or
 * NULL past the end. The texts are static: valid while the library is
 * loaded. */
KALVEN_API const kalven_function* kalven_function_info(size_t index);

/* ---- The function mode (since 1.2) -------------------------------------------
 *
 * Which handlers an instance's @functions run. The formulas compile to the
 * same bytecode in both modes; only their values differ.
 *
 * KALVEN_FUNCTIONS_FAITHFUL (the default): the engine as it always was,
 *     byte for byte. The 52 functions it only accepts (@DATE, @LEFT,
 *     @ISERR, @VLOOKUP, @NPV, the database functions, ...) remove their
 *     arguments and yield NA.
 * KALVEN_FUNCTIONS_COMPLETE: every one of them is computed, with the
 *     engine's own arithmetic, strings (at most 239 characters), collation
 *     and NA and ERR rules (README.md, "The function reference", has each
 *     with an example):
 *     - information: @ISNA, @ISERR, @ISNUMBER, @ISSTRING (1 or 0; they look
 *       at NA and ERR instead of passing them on); @CHOOSE(n, v0, ...);
 *     - dates and times: day numbers from 1 (1 January 1900, with 1900 a leap
 *       year, so 60 is 29 February 1900) to 73050 (31 December 2099), a time
 *       as the fraction of a day: @DATE(year - 1900, month, day), @DAY,
 *       @MONTH, @YEAR (the year less 1900), @NOW (the local time, as TZ
 *       gives it; so @TODAY), @TIME, @HOUR, @MINUTE, @SECOND, @DATEVALUE,
 *       @TIMEVALUE;
 *     - text: @LENGTH, @LEFT, @RIGHT, @MID, @FIND, @REPLACE, @REPEAT, @EXACT,
 *       @UPPER, @LOWER, @PROPER, @TRIM, @CLEAN, @CHAR, @CODE (code page 1004;
 *       positions count from 0);
 *     - conversion: @VALUE (the number reader of formulas) and @STRING (the
 *       fixed style), with the national decimal character;
 *     - the host's cells (see kalven_set_cell_reader): @N, @S, @@, @COLS,
 *       @ROWS, @CELL, @CELLPOINTER, the lookups @VLOOKUP, @HLOOKUP, @INDEX,
 *       @NPV and @IRR over a range, and the database functions @DSUM,
 *       @DAVG, @DCOUNT, @DMIN, @DMAX, @DVAR, @DSTD. Without a cell reader
 *       every range is NA, as it always was, and so are these functions
 *       (but @CELLPOINTER("address"), "row" and "col").
 *     A wrong kind of argument (a string where a number is meant, or the
 *     other way round) or one out of range gives ERR; NA and ERR arguments
 *     give NA or ERR by the rules of arithmetic. @NA and the nameless code
 *     0x72 stay NA.
 *
 * The mode is part of the instance: it stays until it is set again, and
 * neither the profile nor CEHANDLEWM_WININICHANGE changes it. */
enum { KALVEN_FUNCTIONS_FAITHFUL = 0, KALVEN_FUNCTIONS_COMPLETE = 1 };

/* Stores the instance's function mode (a KALVEN_FUNCTIONS_ value) in *mode.
 * Returns KALVEN_OK; KALVEN_NOT_A_FORMULA for a null mode; KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_function_mode(uint16_t handle, int* mode);

/* Gives the instance a function mode. Returns KALVEN_OK; KALVEN_NOT_A_FORMULA,
 * changing nothing, for a mode that is no KALVEN_FUNCTIONS_ value;
 * KALVEN_NO_INSTANCE. */
KALVEN_API uint16_t kalven_set_function_mode(uint16_t handle, int mode);

/* ---- Messages -------------------------------------------------------------- */

/* Receives the engine's messages instead of standard error.
 *   alarm: 1 (note) for a fatal error, 0 (warning) for the nonfatal warning
 *   style: 0x40 (OK button, critical icon) or 0x20 (OK button, warning icon)
 *   text:  the message text; caption: "Vireo Spreadsheet Cell Engine"
 * The handler runs on the calling thread while the entry point waits, like a
 * modal message box; the texts are valid only during the call. Calls on
 * different threads may deliver messages at the same time, so a handler must
 * allow for that. A handler may call the engine, on the instance whose call
 * raised the message too (that call waits until the handler returns). */
typedef void (*kalven_message_handler)(uint16_t alarm, uint16_t style, const char* text, const char* caption,
                                       void* context);

/* The profile's reports (a file that cannot be read, a line or a value that
 * cannot be used) are messages too: alarm 0, style 0x20, the caption
 * "kalven" and a text such as "FILE:LINE: not a setting ...". Those of the
 * profile read when the library is loaded wait for the first call into the
 * library (CE16CREATEINSTANCE, this call, the function list, any call on an
 * instance) and go to the handler installed by then, so a host that installs
 * its handler first receives them; without a handler they are written then.
 *
 * Installs a message handler with its context (a null handler restores the
 * default, one line "<caption>: <text>" on standard error: "Vireo Spreadsheet
 * Cell Engine: <text>", "kalven: <text>") and returns the previous handler. Library-wide; from any thread at
 * any time, also while calls run. The handler and its context are replaced
 * together: a message goes to the pair installed when its delivery begins. A
 * delivery that began on another thread before this call may still be
 * running with the previous pair when it returns: keep the previous context
 * valid until the calls that were running then have returned. */
KALVEN_API kalven_message_handler kalven_set_message_handler(kalven_message_handler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif /* KALVEN_KALVEN_H */
