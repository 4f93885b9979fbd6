# The save and the load of the synthetic game, twice: in a fresh folder the
# program runs the save run (a new game, a visit to the playfield that opens
# area 11, back on the map slot 1 saved from the pause menu, the quit, the
# game's own exit), then on the same saves folder the load run (slot 1
# loaded from the menu, the map and the subscreen in frame dumps);
# qarvex_game_check checks each run, their frame dumps and the save file.
# The load leaves the file as the save wrote it, and both times the save
# file and the dumps are the same bytes. With -DREFERENCE (the first folder
# of another build, the native one) they must also be that build's.
#   -DPROGRAM=path -DCHECKER=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder [-DREFERENCE=folder]
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
set(save_file saves/nvr_vorn1.nvri)

include(${CMAKE_CURRENT_LIST_DIR}/log_tail.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/same_files.cmake)

foreach(pass 1 2)
  set(dir ${WORK}/pass${pass})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${PROGRAM} DESTINATION ${dir})
  foreach(run save load)
    execute_process(COMMAND ${EMULATOR} ${CHECKER} --${run}-args RESULT_VARIABLE status OUTPUT_VARIABLE args)
    if(NOT "${status}" STREQUAL "0")
      message(FATAL_ERROR "qarvex_game_check --${run}-args failed (${status})")
    endif()
    string(STRIP "${args}" args)
    execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} ${args} ${DISC}
                    WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 600)
    execute_process(COMMAND ${EMULATOR} ${CHECKER} --${run} ${dir}/saves
                    RESULT_VARIABLE check_status OUTPUT_VARIABLE check ERROR_VARIABLE check_err)
    log_tail(${dir} tail)
    if(NOT "${status}" STREQUAL "0")
      message(FATAL_ERROR "pass ${pass}, the ${run} run: exit status ${status}, expected 0\n${check}${check_err}\n"
                          "the log's tail:\n${tail}")
    endif()
    if(NOT "${check_status}" STREQUAL "0")
      message(FATAL_ERROR "pass ${pass}, the ${run} run: the check failed (${check_status}):\n${check}${check_err}\n"
                          "the log's tail:\n${tail}")
    endif()
    message(STATUS "pass ${pass}, the ${run} run: ${check}")
    if(run STREQUAL "save")
      file(COPY ${dir}/${save_file} DESTINATION ${dir}/saved)
      file(GLOB save_dumps ${dir}/saves/frame_*.bmp)
      if(NOT save_dumps)
        message(FATAL_ERROR "pass ${pass}, the save run: no frame dump")
      endif()
      file(COPY ${save_dumps} DESTINATION ${dir}/saved)
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/saved/nvr_vorn1.nvri ${dir}/${save_file}
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "pass ${pass}: the load changed the save file")
  endif()
endforeach()
# The save run's frame dumps, kept beside the save file, and the load run's.
file(GLOB dumps RELATIVE ${WORK}/pass1 ${WORK}/pass1/saved/frame_*.bmp ${WORK}/pass1/saves/frame_*.bmp)
same_files(${WORK}/pass1 ${WORK}/pass2 "the two passes" ${save_file} ${dumps})
if(REFERENCE)
  same_files(${REFERENCE} ${WORK}/pass1 "the reference (${REFERENCE}) and this pass" ${save_file} ${dumps})
  message(STATUS "the save file and the frame dumps are those of ${REFERENCE}")
endif()
