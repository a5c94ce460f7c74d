/*
 * kalven.h - the C interface of KALVEN, the Vireo Spreadsheet Cell Engine.
 *
 * A host creates an engine instance, hands it one formula text at a time and
 * receives the value as display text:
 *
 *     uint16_t h;
 *     char formula[] = "+10/4", result[KALVEN_RESULT_SIZE];
 *     if (CE16CREATEINSTANCE(&h) == 0 && CE16CALCNOW(h, formula, result) == 0)
 *         puts(result);                      // prints 2.5
 *     CE16DESTROYINSTANCE(h);
 *
 * Results of the entry points (16-bit unsigned):
 *     0   success
 *     19  the text is empty, does not begin like a formula, or does not compile
 *     70  no instance: none could be created, the handle names no instance,
 *         or the library failed to initialise when it was loaded
 *     any other number: an internal error number (a fatal error inside the
 *         engine, such as 15 evaluation stack full or 68 no memory for
 *         strings). The message is reported first (see the message handler
 *         below); the instance stays usable.
 *
 * Threads: the string area that holds string values is shared by all
 * instances, so at most one call may run at a time across all instances of
 * the library. Serialise every call; never enter one instance from two
 * threads at once.
 *
 * If library initialisation fails when the library is loaded (a string of
 * its string table cannot be loaded, or no memory for the string area), the
 * engine stays unready: WEP then returns 0 and every other entry point
 * returns 70 without touching its arguments.
 */
#ifndef KALVEN_KALVEN_H
#define KALVEN_KALVEN_H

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

/* Size of the result buffer of CE16CALCNOW, terminator included. */
#define KALVEN_RESULT_SIZE 242

/* The version of the library that is loaded: its own KALVEN_VERSION.
 * Compare it with the KALVEN_VERSION a host was built with. May be called
 * from any thread at any time. */
KALVEN_API const char* kalven_version(void);

/* Termination entry. The code is ignored. Returns 1 (0 when the library
 * failed to initialise). */
KALVEN_API uint16_t WEP(uint16_t code);

/* Creates an instance: a private copy of the library's initial engine
 * state, with the national settings read when the library was loaded.
 * Stores its handle in *handle and returns 0; returns 70 when no memory can
 * be had (handle then unchanged), or an internal error number. */
KALVEN_API uint16_t CE16CREATEINSTANCE(uint16_t* handle);

/* Releases an instance. Returns 0, or 70 when the handle names no instance
 * (released before, or never issued); nothing is touched then. */
KALVEN_API uint16_t CE16DESTROYINSTANCE(uint16_t handle);

/* Evaluates one formula.
 *
 * formula: a zero-terminated text. It is upper-cased IN PLACE, in the
 *     caller's buffer, before anything else happens, whatever the outcome
 *     (string literals too). It is not otherwise modified. A leading "+" is
 *     skipped; after it the text may hold at most 241 characters, else the
 *     result is 19.
 * result: a buffer of KALVEN_RESULT_SIZE (242) bytes. On success it receives
 *     the result text and its terminator: a number in the general style with
 *     the national decimal character, "NA", "ERR", or a string's text. On
 *     any failure it is not written.
 *
 * Returns 0, 19, 70 (the handle names no instance: neither buffer is
 * touched) or an internal error number. A null formula or result pointer
 * gives 19 and nothing is touched. */
KALVEN_API uint16_t CE16CALCNOW(uint16_t handle, char* formula, char* result);

/* Passes on the notice that the system profile changed. A null pointer, or
 * a name equal to "INTL" after upper-casing a to z, makes the instance read
 * its national settings (decimal character, argument separator, thousands
 * character) again; any other name is ignored. The text is not modified.
 * Returns 0; 70 when the handle names no instance. */
KALVEN_API uint16_t CEHANDLEWM_WININICHANGE(uint16_t handle, const char* application);

/* Receives the engine's messages instead of standard error.
 *   alarm: 1 (note) for a fatal error, 0 (warning) for the nonfatal warning
 *   style: 0x40 (OK button, critical icon) or 0x20 (OK button, warning icon)
 *   text:  the message text; caption: "Vireo Spreadsheet Cell Engine"
 * The handler runs on the calling thread while the entry point waits, like a
 * modal message box; the texts are valid only during the call. */
typedef void (*kalven_message_handler)(uint16_t alarm, uint16_t style, const char* text, const char* caption,
                                       void* context);

/* Installs a message handler (a null handler restores the default, one line
 * "Vireo Spreadsheet Cell Engine: <text>" on standard error) and returns the
 * previous one. Library-wide; not for use while another call runs. */
KALVEN_API kalven_message_handler kalven_set_message_handler(kalven_message_handler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif /* KALVEN_KALVEN_H */
