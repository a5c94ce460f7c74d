# Finds inih, the INI file reader (Debian: libinih-dev), through pkg-config
# when there is one, else by its header and library. Gives Inih::Inih.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_INIH QUIET inih)
endif()
find_path(Inih_INCLUDE_DIR ini.h HINTS ${PC_INIH_INCLUDE_DIRS})
find_library(Inih_LIBRARY NAMES inih HINTS ${PC_INIH_LIBRARY_DIRS})
set(Inih_VERSION ${PC_INIH_VERSION})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Inih REQUIRED_VARS Inih_LIBRARY Inih_INCLUDE_DIR VERSION_VAR Inih_VERSION)
if(Inih_FOUND AND NOT TARGET Inih::Inih)
  add_library(Inih::Inih UNKNOWN IMPORTED)
  set_target_properties(Inih::Inih PROPERTIES
    IMPORTED_LOCATION "${Inih_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Inih_INCLUDE_DIR}")
endif()
mark_as_advanced(Inih_INCLUDE_DIR Inih_LIBRARY)
