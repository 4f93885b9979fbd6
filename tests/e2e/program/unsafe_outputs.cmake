# The program never writes its sound over the player's disc, and a WAV file
# it cannot create ends the run with a message and status 1: each run on a
# copy of the exerciser disc in a folder of its own, with the disc's files
# compared before and after, and no WAV, memory dump or other file left that
# was not asked for.
#   -DPROGRAM=path -DEMULATOR=wine (optional) -DDISC=cue (its .bin beside it) -DWORK=folder
get_filename_component(program_name ${PROGRAM} NAME)
get_filename_component(disc_folder ${DISC} DIRECTORY)
get_filename_component(cue_name ${DISC} NAME)
string(REGEX REPLACE "\\.cue$" ".bin" bin_name ${cue_name})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game)
file(COPY ${PROGRAM} DESTINATION ${WORK})
file(COPY ${DISC} ${disc_folder}/${bin_name} DESTINATION ${WORK}/game)
file(SHA256 ${WORK}/game/${cue_name} cue_hash)
file(SHA256 ${WORK}/game/${bin_name} bin_hash)
set(cue game/${cue_name})
set(bin game/${bin_name})

# name|status|text the output holds|words after "--headless --interp --frames 5", blank-separated
set(cases
    "the disc's name forgotten|1|FATAL: Could not find the Gloamhold disc image|--wav ${cue}"
    "the cue sheet|1|--wav ${cue}: that file is a disc image or its cue sheet|--wav ${cue} ${cue}"
    "the image the cue names|1|--wav ${bin}: that file is a disc image or its cue sheet|--wav ${bin} ${cue}"
    "the image under another name|1|--wav game/./${bin_name}: that file is a disc image|--wav game/./${bin_name} ${cue}"
    "a missing folder|1|--wav missing/sound.wav: the WAV file cannot be written|--wav missing/sound.wav ${cue}"
    "a folder|1|--wav game: the WAV file cannot be written|--wav game ${cue}"
    "a new file|0|reached 5 fields, exiting|--wav sound.wav ${cue}")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expect_status)
  list(GET parts 2 expect_output)
  list(GET parts 3 words)
  separate_arguments(words UNIX_COMMAND "${words}")
  file(REMOVE_RECURSE ${WORK}/saves ${WORK}/sound.wav ${WORK}/missing)
  execute_process(COMMAND ${EMULATOR} ${WORK}/${program_name} --headless --interp --frames 5 ${words}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}")
  if(NOT "${status}" STREQUAL "${expect_status}")
    message(FATAL_ERROR "${name}: exit status ${status}, expected ${expect_status}\n${out}")
  endif()
  string(FIND "${out}" "${expect_output}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${name}: the output does not say '${expect_output}':\n${out}")
  endif()
  file(SHA256 ${WORK}/game/${cue_name} cue_now)
  file(SHA256 ${WORK}/game/${bin_name} bin_now)
  if(NOT cue_now STREQUAL cue_hash OR NOT bin_now STREQUAL bin_hash)
    message(FATAL_ERROR "${name}: the disc's files changed\n${out}")
  endif()
  file(GLOB game_files RELATIVE ${WORK}/game ${WORK}/game/*)
  list(SORT game_files)
  if(NOT "${game_files}" STREQUAL "${bin_name};${cue_name}")
    message(FATAL_ERROR "${name}: the disc's folder holds ${game_files}\n${out}")
  endif()
  if(EXISTS ${WORK}/missing OR EXISTS ${WORK}/saves/ramdump.bin)
    message(FATAL_ERROR "${name}: a folder or memory dump was left that nobody asked for\n${out}")
  endif()
  if(expect_status STREQUAL "0")
    file(SIZE ${WORK}/sound.wav size)
    if(size LESS 44)
      message(FATAL_ERROR "${name}: sound.wav has ${size} bytes\n${out}")
    endif()
  elseif(EXISTS ${WORK}/sound.wav)
    message(FATAL_ERROR "${name}: sound.wav was written\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
