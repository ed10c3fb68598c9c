# Run by CPack once the files are in its staging folder, stripped: the
# binaries also lose the compiler's .comment and .note sections, which a
# package has no use for, as Debian's own packaging tools strip them.
file(GLOB binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(binary ${binaries})
  execute_process(COMMAND "${CPACK_QUILMO_STRIP}" --remove-section=.comment --remove-section=.note
                          "${binary}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
