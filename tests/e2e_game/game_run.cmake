# Runs the program twice on the synthetic game disc with the scripted player
# qarvex_game_check describes, each run in a fresh folder of its own, checks
# each run with qarvex_game_check and requires the two runs' frame dumps and
# WAV to be byte-identical. A run that fails or stops making progress ends the
# test with the check's report (the last phase reached) and the log's tail.
# With -DREFERENCE (the first run of another build, the native one), the
# dumps and the WAV must also be those of that run.
#   -DPROGRAM=path -DCHECKER=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder [-DREFERENCE=folder]
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${EMULATOR} ${CHECKER} --args RESULT_VARIABLE status OUTPUT_VARIABLE args)
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "qarvex_game_check --args failed (${status})")
endif()
string(STRIP "${args}" args)

include(${CMAKE_CURRENT_LIST_DIR}/log_tail.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/same_files.cmake)

foreach(run 1 2)
  set(dir ${WORK}/run${run})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${PROGRAM} DESTINATION ${dir})
  execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} ${args} --wav ${dir}/sound.wav ${DISC}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 600)
  execute_process(COMMAND ${EMULATOR} ${CHECKER} ${dir}/saves
                  RESULT_VARIABLE check_status OUTPUT_VARIABLE check ERROR_VARIABLE check_err)
  log_tail(${dir} tail)
  if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "run ${run}: exit status ${status}, expected 0\n${check}${check_err}\nthe log's tail:\n${tail}")
  endif()
  if(NOT "${check_status}" STREQUAL "0")
    message(FATAL_ERROR "run ${run}: the check failed (${check_status}):\n${check}${check_err}\nthe log's tail:\n${tail}")
  endif()
  message(STATUS "run ${run}: ${check}")
endforeach()

file(GLOB dumps RELATIVE ${WORK}/run1 ${WORK}/run1/saves/frame_*.bmp)
file(GLOB dumps2 RELATIVE ${WORK}/run2 ${WORK}/run2/saves/frame_*.bmp)
if(NOT dumps OR NOT "${dumps}" STREQUAL "${dumps2}")
  message(FATAL_ERROR "the two runs wrote different frame dumps:\n${dumps}\n${dumps2}")
endif()
same_files(${WORK}/run1 ${WORK}/run2 "the two runs" sound.wav ${dumps})
if(REFERENCE)
  same_files(${REFERENCE} ${WORK}/run1 "the reference run (${REFERENCE}) and this one" sound.wav ${dumps})
  message(STATUS "the frame dumps and the WAV are those of ${REFERENCE}")
endif()
