# Run by cpack once it has installed the package's files into its staging folder: strips the
# programs there as Debian's dh_strip does, of their symbols and of the sections .comment
# and .note that only name the compiler (lintian: binary-has-unneeded-section). The build's
# own programs keep theirs.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_VELDRIN_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_VELDRIN_STRIP} failed on ${program}")
  endif()
endforeach()
