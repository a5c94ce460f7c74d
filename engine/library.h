// Library initialisation: runs once when the library is loaded.
#pragma once

namespace kalven {

enum class LibraryState { not_initialised, ready, refused };

// Prepares the initial data block; ready on success, refused when a string
// cannot be loaded or a fatal error is raised on the way.
LibraryState initialise_library();

// The outcome of the initialisation that ran at load.
LibraryState library_state();

}  // namespace kalven
