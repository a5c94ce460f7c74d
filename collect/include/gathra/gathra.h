/*
 * gathra.h - the C interface of GATHRA, the collect-and-copy tool.
 *
 * A macro of the word processor calls SHOWCCDIALOG to let the user pick
 * material in another running application (the source) and bring it over
 * through the clipboard, or to pick a layout for meeting handouts.
 *
 *     uint32_t r = SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0);
 *     if (r == 1) { ... read TEMP01.MET beside the library ... }
 *
 * Threads: SHOWCCDIALOG runs its dialog modally on the calling thread and
 * returns when the dialog ends; the library starts no threads. The dialogs
 * are GTK's: call it from one thread at a time (the one that runs GTK, when
 * the host runs GTK itself).
 *
 * mode:
 *     1  the source is the spreadsheet (range or chart)
 *     2  the source is the presentation program (slide)
 *     3  the "Prepare Meeting Handouts" dialog
 *     0  the "Collect & Copy" dialog without any copy action
 *     any other value: the "Collect & Copy" dialog with the metafile step only
 * title: the exact window text of the source window (case-sensitive, whole
 *     text). At most 255 characters are used: a longer title is cut there,
 *     and then matches only a window whose text is the cut title. A null
 *     pointer is taken as the empty text.
 * caller_value: stored with the request and not read again.
 *
 * Results for modes other than 3:
 *     1  "Copy to Scrivo" was chosen and the clipboard did not offer
 *        "Rich Text Format"; "TEMP01.MET" was written if the clipboard held
 *        a metafile
 *     0  "Done" was chosen (Escape is the same); or the clipboard offered
 *        "Rich Text Format" after the copy (the metafile file was then
 *        removed); or the metafile could not be written (the error alarm
 *        sounds and a message box names the file and the reason, so no
 *        caller pastes a stale or missing picture); or the library cannot
 *        load itself; or there is no display (see below)
 *     2  mode 1 and the spreadsheet's copy item (771) was disabled
 *     0xFFFF  the platform could not show the dialog (its DID_ERROR)
 * Results for mode 3: the layout chosen with OK, 1 "One per page
 * (portrait)", 2 "Three per page (portrait)", 3 "Two per page (landscape)";
 * 0 for Cancel (or Escape), without a display, when the library cannot
 * load itself or the dialog could not be shown.
 *
 * The metafile file "TEMP01.MET" lies in the directory that holds the
 * library file (when the library's path holds the module name "GATHRA",
 * the path is instead cut there and "TEMP01.MET" appended), or in the
 * directory the environment variable GATHRA_METAFILE_DIR names: a
 * system-wide install, whose library directory nobody may write, sets it.
 * It has one fixed name for all callers.
 *
 * The rich-text flag, the copy-disabled flag and the layout choice are
 * shared by every process of the user that uses the library (the
 * shared-memory object "/gathra-UID", or GATHRA_SHM_NAME with "-UID"
 * added), and are read and written atomically: two dialogs open at the same
 * time in different processes can see each other's flags. A block that is
 * not the user's own is not used.
 *
 * The dialogs run as real windows on the X11 desktop that DISPLAY names (a
 * library built without X11 lacks them), or on an empty simulated desktop
 * when the environment variable GATHRA_PLATFORM is "sim" (the user closes
 * the dialog at once: result 0). Without a display that can be opened, or
 * when its X server does not answer within 3 seconds, the call writes one
 * line naming the display to standard error ("gathra: cannot open display
 * \":1\""), touches no file and returns 0. When the display goes away while
 * the dialog waits, the dialog ends with 0 and the loss is told on standard
 * error; the host goes on. GATHRA_DIALOG_TIMEOUT (seconds) ends a dialog on
 * the X11 desktop after that long, as if control 2 (Done, Cancel) were
 * pressed. The gathra-sim tool rehearses a macro on a scripted desktop; see
 * gathra(3).
 */
#ifndef GATHRA_GATHRA_H
#define GATHRA_GATHRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GATHRA_API __attribute__((visibility("default")))
#else
#define GATHRA_API
#endif

GATHRA_API uint32_t SHOWCCDIALOG(uint32_t mode, const char* title, uint32_t caller_value);

#ifdef __cplusplus
}
#endif

#endif
