# Runs the program with its window (Direct3D 11 by default, or as ARGS add)
# on the exerciser disc RUNS times, each in a fresh folder of its own: every
# run must end by the game's F$Exit(0) with status 0 (no crash at exit), pass
# the exerciser's checks, and give frame dumps and a WAV byte-identical to a
# headless run of the same program made first. Needs a display (Xvfb under
# wine); without one the test is skipped.
#   -DPROGRAM=path -DEMULATOR=wine -DDISC=cue -DWORK=folder -DRUNS=n [-DARGS="--gdi"]
if("$ENV{DISPLAY}" STREQUAL "")
  message("no display: the windowed runs are skipped")
  return()
endif()
get_filename_component(program_name ${PROGRAM} NAME)
separate_arguments(extra UNIX_COMMAND "${ARGS}")
file(REMOVE_RECURSE ${WORK})
set(compared saves/frame_000020.bmp saves/frame_000040.bmp saves/frame_000060.bmp sound.wav)
# The same input, no smooth motion or run-ahead (the settings of a windowed
# run), so that the windowed fields are the headless ones.
set(common --interp --no-update --smooth 0 --runahead 0 --dump 20 --script 10:R:5,10:D:3)

function(run_once dir status_out output_out)
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${PROGRAM} DESTINATION ${dir})
  execute_process(COMMAND ${EMULATOR} ${dir}/${program_name} ${ARGN} ${common} --wav ${dir}/sound.wav ${DISC}
                  WORKING_DIRECTORY ${dir} TIMEOUT 120 RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${status_out} "${status}" PARENT_SCOPE)
  set(${output_out} "${out}${err}" PARENT_SCOPE)
endfunction()

run_once(${WORK}/headless status out --headless)
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "the headless run ended with status ${status}\n${out}")
endif()

set(failures 0)
foreach(run RANGE 1 ${RUNS})
  set(dir ${WORK}/window${run})
  run_once(${dir} status out ${extra})
  set(problem "")
  if(NOT "${status}" STREQUAL "0")
    set(problem "exit status ${status}")
  elseif(NOT "${out}" MATCHES "\\[console\\] PASS done" OR "${out}" MATCHES "\\[console\\] FAIL"
         OR NOT "${out}" MATCHES "F\\$Exit\\(0\\)")
    set(problem "the exerciser did not pass and exit")
  else()
    foreach(file ${compared})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/headless/${file} ${dir}/${file}
                      RESULT_VARIABLE differ)
      if(differ)
        set(problem "${file} differs from the headless run's")
        break()
      endif()
    endforeach()
  endif()
  if(problem)
    math(EXPR failures "${failures} + 1")
    message("windowed run ${run}: ${problem}\n${out}")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${RUNS} windowed runs failed")
endif()
message(STATUS "${RUNS} windowed runs ended cleanly with the headless run's frames and sound")
