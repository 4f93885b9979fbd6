# Plays the synthetic game disc twice, each pass in a fresh folder of its
# own: the game run (the scripted player from the intro through the title,
# the menu, the map, playfield 5's combat and the area's tool, back to the
# map, the save in slot 1, the quit and the game's own exit), then on the
# same saves folder the load run (slot 1 loaded, the restored game shown).
# qarvex_game_check checks each run (the game run's WAV too); the load
# leaves the save file as the game run wrote it; the two passes' frame dumps,
# WAV and save file must be byte-identical; the game run at run-ahead depth 3
# must leave the same WAV and save file. A run that fails or stops making progress ends the test
# with the check's report (the last phase reached) and the log's tail. With
# -DREFERENCE (the first pass of another build, the native one) the files
# must also be that pass's.
#   -DPROGRAM=path -DCHECKER=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder [-DREFERENCE=folder]
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
set(save_file saves/nvr_vorn1.nvri)

include(${CMAKE_CURRENT_LIST_DIR}/log_tail.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../support/same_files.cmake)

foreach(pass 1 2)
  set(dir ${WORK}/pass${pass})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${PROGRAM} DESTINATION ${dir})
  foreach(run game load)
    if(run STREQUAL "game")
      set(args_option --args)
      set(check_option "")
      set(wav --wav ${dir}/game/sound.wav)
      set(check_wav ${dir}/game/sound.wav)
      file(MAKE_DIRECTORY ${dir}/game)
    else()
      set(args_option --load-args)
      set(check_option --load)
      set(wav "")
      set(check_wav "")
    endif()
    execute_process(COMMAND ${EMULATOR} ${CHECKER} ${args_option} RESULT_VARIABLE status OUTPUT_VARIABLE args)
    if(NOT "${status}" STREQUAL "0")
      message(FATAL_ERROR "qarvex_game_check ${args_option} failed (${status})")
    endif()
    string(STRIP "${args}" args)
    execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} ${args} ${wav} ${DISC}
                    WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 600)
    execute_process(COMMAND ${EMULATOR} ${CHECKER} ${check_option} ${dir}/saves ${check_wav}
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
    if(run STREQUAL "game")
      # The game run's dumps and save file move aside; the load run writes its
      # own dumps into the same saves folder.
      file(GLOB game_dumps ${dir}/saves/frame_*.bmp)
      if(NOT game_dumps)
        message(FATAL_ERROR "pass ${pass}, the game run: no frame dump")
      endif()
      file(COPY ${game_dumps} ${dir}/${save_file} DESTINATION ${dir}/game)
      file(REMOVE ${game_dumps})
    endif()
  endforeach()
  same_files(${dir}/game ${dir}/saves "pass ${pass}: the save file after the game run and after the load"
             nvr_vorn1.nvri)
endforeach()

file(GLOB dumps RELATIVE ${WORK}/pass1 ${WORK}/pass1/game/frame_*.bmp ${WORK}/pass1/saves/frame_*.bmp)
file(GLOB dumps2 RELATIVE ${WORK}/pass2 ${WORK}/pass2/game/frame_*.bmp ${WORK}/pass2/saves/frame_*.bmp)
if(NOT "${dumps}" STREQUAL "${dumps2}")
  message(FATAL_ERROR "the two passes wrote different frame dumps:\n${dumps}\n${dumps2}")
endif()
same_files(${WORK}/pass1 ${WORK}/pass2 "the two passes" game/sound.wav ${save_file} ${dumps})
if(REFERENCE)
  same_files(${REFERENCE} ${WORK}/pass1 "the reference pass (${REFERENCE}) and this one" game/sound.wav
             ${save_file} ${dumps})
  message(STATUS "the frame dumps, the WAV and the save file are those of ${REFERENCE}")
endif()

# The game run once more at run-ahead depth 3, without dumps: the fields run
# ahead leave the real ones as they were, so its sound and its save file are
# the first pass's.
set(dir ${WORK}/ahead)
file(MAKE_DIRECTORY ${dir}/game)
file(COPY ${PROGRAM} DESTINATION ${dir})
execute_process(COMMAND ${EMULATOR} ${CHECKER} --args RESULT_VARIABLE status OUTPUT_VARIABLE args)
string(STRIP "${args}" args)
string(REGEX REPLACE "--dump;[0-9]+;--dump-from;[0-9]+;" "" args "${args}")
execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} ${args} --runahead 3 --wav ${dir}/game/sound.wav ${DISC}
                WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT "${status}" STREQUAL "0")
  log_tail(${dir} tail)
  message(FATAL_ERROR "the game run at run-ahead depth 3: exit status ${status}, expected 0\nthe log's tail:\n${tail}")
endif()
same_files(${WORK}/pass1 ${dir} "the game run and the same run at run-ahead depth 3" game/sound.wav ${save_file})
message(STATUS "at run-ahead depth 3 the game run's WAV and save file are the same")
