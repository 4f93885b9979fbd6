# Runs the program from a folder where a plain file named "saves" stands in
# the way of the saves folder: the log goes to standard error only, the
# exerciser's NVR create fails, and the run ends normally at the field limit.
#   -DPROGRAM=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
file(WRITE ${WORK}/saves "not a folder\n")
execute_process(COMMAND ${EMULATOR} ${WORK}/${program_name} --headless --interp --frames 3 --dump 1 ${DISC}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${out}")
endif()
if(NOT "${out}" MATCHES "Gloamhold recomp v1\\.0\\.0.*\\[console\\] FAIL nvr file.*reached 3 fields, exiting")
  message(FATAL_ERROR "unexpected output:\n${out}")
endif()
file(READ ${WORK}/saves left)
if(NOT "${left}" STREQUAL "not a folder\n")
  message(FATAL_ERROR "the file in the way of the saves folder was changed")
endif()
