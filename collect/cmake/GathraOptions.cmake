# GATHRA's parts are cache variables that are AUTO (the default), ON or OFF
# (or another of CMake's boolean words): AUTO builds the part when what it
# needs is found, ON demands it (what it needs missing is a configure error,
# never a silent OFF), OFF leaves it out.

# gathra_option(VARIABLE DESCRIPTION): declares the part VARIABLE, AUTO
# unless the cache holds a value already.
function(gathra_option variable description)
  set(${variable} AUTO CACHE STRING "${description}: AUTO (when what it needs is found), ON or OFF")
  set_property(CACHE ${variable} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# gathra_resolve(VARIABLE NEEDS CONDITION...): sets VARIABLE to ON or OFF in
# the caller's scope, over the cache's value. CONDITION (an if() condition)
# holds when what the part needs is there; NEEDS says what that is, for the
# error when the part was asked for without it.
function(gathra_resolve variable needs)
  set(value "${${variable}}")
  string(TOUPPER "${value}" upper)
  set(found OFF)
  if(${ARGN})
    set(found ON)
  endif()
  if(upper STREQUAL "AUTO")
    set(${variable} ${found} PARENT_SCOPE)
  elseif(value)
    if(NOT found)
      message(FATAL_ERROR "${variable}=${value} needs ${needs}")
    endif()
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()
