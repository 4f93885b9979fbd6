# Runs the program twice on the exerciser disc, each run in a fresh folder of
# its own (so that its saves folder holds only that run's log, dumps and NVR
# files), checks each run and requires the two to be byte-identical.
# With -DREFERENCE (the first run of another build, the native one), the
# frame dumps and the WAV must also be byte-identical to that run's.
#   -DPROGRAM=path -DCHECKER=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder [-DREFERENCE=folder]
get_filename_component(program_name ${PROGRAM} NAME)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/same_files.cmake)
file(REMOVE_RECURSE ${WORK})
set(dumps saves/frame_000020.bmp saves/frame_000040.bmp saves/frame_000060.bmp)
set(pass_lines
    "PASS nvr file written, read back and deleted"
    "PASS child process running"
    "PASS fork and wait: child pid 2 exited with 7"
    "PASS display tables built, line signal armed"
    "PASS sound map played"
    "PASS real-time record of 45 sectors delivered"
    "PASS pointer at 414,258 after 5 pointer signals"
    "PASS 60 line signals and 19 cyclic alarms"
    "PASS done")
foreach(run 1 2)
  set(dir ${WORK}/run${run})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${PROGRAM} DESTINATION ${dir})
  execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} --headless --interp --frames 200 --dump 20
                          --wav ${dir}/sound.wav --script 10:R:5,10:D:3 ${DISC}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}")
  if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "run ${run}: exit status ${status}, expected 0\n${out}")
  endif()
  foreach(line ${pass_lines})
    string(FIND "${out}" "[console] ${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "run ${run}: no console line '${line}'\n${out}")
    endif()
  endforeach()
  if("${out}" MATCHES "\\[console\\] FAIL" OR NOT "${out}" MATCHES "F\\$Exit\\(0\\)")
    message(FATAL_ERROR "run ${run}: a FAIL line, or no F$Exit(0)\n${out}")
  endif()
  # The exerciser ends at field 60 by F$Exit, before the field limit.
  if(EXISTS ${dir}/saves/frame_000080.bmp OR "${out}" MATCHES "reached 200 fields")
    message(FATAL_ERROR "run ${run}: ran past field 60\n${out}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${CHECKER} ${dir}/saves ${dir}/sound.wav
                  RESULT_VARIABLE status OUTPUT_VARIABLE check ERROR_VARIABLE check_err)
  if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "run ${run}: the check failed (${status}):\n${check}${check_err}")
  endif()
  message(STATUS "run ${run}: ${check}")
endforeach()
same_files(${WORK}/run1 ${WORK}/run2 "the two runs" saves/recomp.log sound.wav ${dumps})
if(REFERENCE)
  same_files(${REFERENCE} ${WORK}/run1 "the reference run (${REFERENCE}) and this one" sound.wav ${dumps})
  message(STATUS "the frame dumps and the WAV are those of ${REFERENCE}")
endif()
