# Plays the synthetic game disc with no input at all: the title menu idles,
# its idle demo walks the menu on its recorded input and hands over to the
# help, whose end ends the demo too. In all that no save file is deleted or
# written, and the saves folder holds none afterwards.
#   -DPROGRAM=path -DEMULATOR=wine (optional) -DDISC=cue -DWORK=folder -DFIELDS=n
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/log_tail.cmake)

execute_process(COMMAND ${EMULATOR} ${WORK}/${program_name} --headless --frames ${FIELDS} ${DISC}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 600)
log_tail(${WORK} tail)
if(NOT "${status}" STREQUAL "0")
  message(FATAL_ERROR "the idle run: exit status ${status}, expected 0\nthe log's tail:\n${tail}")
endif()
file(STRINGS ${WORK}/saves/recomp.log lines)
list(FILTER lines INCLUDE REGEX "^I\\$(Delete|Create) ")
if(lines)
  string(REPLACE ";" "\n" lines "${lines}")
  message(FATAL_ERROR "the idle run deleted or created NVR files:\n${lines}")
endif()
file(GLOB saves RELATIVE ${WORK}/saves ${WORK}/saves/nvr_vorn*)
if(saves)
  message(FATAL_ERROR "the idle run left save files: ${saves}")
endif()
if(NOT "${tail}" MATCHES "reached ${FIELDS} fields")
  message(FATAL_ERROR "the idle run did not reach field ${FIELDS}:\n${tail}")
endif()
message(STATUS "${FIELDS} fields without input: no save file touched")
