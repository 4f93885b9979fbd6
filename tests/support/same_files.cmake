# same_files(first second what file...): each file, a path relative to both
# folders, must be in both and hold the same bytes in each; otherwise a fatal
# error says which, `what` naming the two folders ("the two runs").
function(same_files first second what)
  foreach(file ${ARGN})
    foreach(folder ${first} ${second})
      if(NOT EXISTS ${folder}/${file})
        message(FATAL_ERROR "${what}: ${folder} holds no ${file}")
      endif()
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first}/${file} ${second}/${file}
                    RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${what} differ in ${file}")
    endif()
  endforeach()
endfunction()
