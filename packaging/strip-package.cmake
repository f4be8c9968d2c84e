# SPDX-License-Identifier: MIT
# Run by cpack on the staged files before it packs them: what CPACK_STRIP_FILES leaves in the
# programs and Debian's own packages never carry (the compiler's .comment, stray .note
# sections), taken out as dh_strip does.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "strip-package: no programs under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_HORAVANE_STRIP} --remove-section=.comment
                          --remove-section=.note --strip-unneeded ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip-package: ${CPACK_HORAVANE_STRIP} failed on ${program}")
  endif()
endforeach()
