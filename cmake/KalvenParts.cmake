# The optional parts of the project: how a configure chooses them, and how
# an installation leaves out a part that was not built.

# kalven_part(NAME DESCRIPTION NEEDS TEXT FOUND CONDITION... [TOP_LEVEL]):
# the part NAME, a cache variable AUTO, ON or OFF (or a variable of that
# name that a project adding this one sets first), becomes ON or OFF for the
# rest of the configure. AUTO gives ON when CONDITION holds (and, with
# TOP_LEVEL, only in a build of this project itself); ON while CONDITION does
# not hold is a configure error that names what the part needs.
function(kalven_part name description)
  cmake_parse_arguments(PARSE_ARGV 2 part "TOP_LEVEL" "NEEDS" "FOUND")
  set(${name} AUTO CACHE STRING "Build ${description} (needs ${part_NEEDS}): AUTO (when found), ON or OFF")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  set(asked "${${name}}")
  if(${part_FOUND})
    set(found ON)
  else()
    set(found OFF)
  endif()
  string(TOUPPER "${asked}" upper)
  if(upper STREQUAL "AUTO")
    set(built ${found})
    if(part_TOP_LEVEL AND NOT PROJECT_IS_TOP_LEVEL)
      set(built OFF)
    endif()
  elseif("${asked}")
    if(NOT found)
      message(FATAL_ERROR "${name}=${asked} asks for ${description}, but this configure does not find what "
                          "it needs: ${part_NEEDS} (AUTO leaves the part out when that is missing)")
    endif()
    set(built ON)
  else()
    set(built OFF)
  endif()
  set(${name} ${built} PARENT_SCOPE)
endfunction()

# kalven_install_if_built(TARGET): the install rules that follow in the
# calling directory are skipped when TARGET was not built (a build of
# --target kalven alone, say), so installing what was built never fails on
# a part that was not. Call it before the directory's first install().
function(kalven_install_if_built target)
  install(CODE "
    if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
      message(STATUS \"Not installed: ${target}, which was not built\")
      return()
    endif()")
endfunction()
