// Which file this library is: the full path of the shared object (or the
// program) that holds this code, as the dynamic loader reports it.
#pragma once

#include <string>

namespace gathra {

// The absolute path of the file that holds the library's code, as the
// dynamic loader reports it (a relative one made absolute); empty when the
// loader cannot tell.
std::string own_module_path();

}  // namespace gathra
