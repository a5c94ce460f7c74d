// messages.h - the engine's messages as records of the logging logger
// "kalven", never lines on the process's standard error.
#ifndef KALVEN_PYTHON_MESSAGES_H
#define KALVEN_PYTHON_MESSAGES_H

namespace kalven::python {

// Installs the library's message handler, library-wide, for the life of the
// interpreter: each message becomes a record of logging.getLogger("kalven"),
// at ERROR for an internal error and WARNING for a warning (the profile's
// reports among them), its text the message's, with the attributes
// kalven_caption, kalven_alarm and kalven_style. The reports of the profile
// read when the library was loaded arrive here, at once. Called when the
// extension module is initialised, with the GIL, before any other call into
// the library; once the interpreter is finalising, messages go to standard
// error again.
void install_message_handler();

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_MESSAGES_H
