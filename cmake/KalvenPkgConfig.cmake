# Run at install time: writes kalven.pc for the prefix installed to.
# KALVEN_PC_LIBDIR and KALVEN_PC_INCLUDEDIR are relative to the prefix or
# absolute.
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${KALVEN_PC_${dir}}")
    cmake_path(SET pc_${dir} NORMALIZE "${KALVEN_PC_${dir}}")
  else()
    cmake_path(SET pc_${dir} NORMALIZE "\${prefix}/${KALVEN_PC_${dir}}")
  endif()
endforeach()
set(KALVEN_PC_PREFIX "${prefix}")
set(KALVEN_PC_LIBDIR "${pc_LIBDIR}")
set(KALVEN_PC_INCLUDEDIR "${pc_INCLUDEDIR}")
configure_file("${KALVEN_PC_TEMPLATE}" "${KALVEN_PC_OUTPUT}" @ONLY)
