# Runs a copy of a program in a fresh folder of its own (so that its saves
# folder is that run's alone) and checks its exit status and that its output
# (standard output and standard error together) matches a pattern.
#   -DPROGRAM=path -DWORK=folder -DARGS="a;b" -DEMULATOR=wine (optional) -DEXPECT_STATUS=n -DEXPECT_OUTPUT=regex
get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${WORK}/${program_name} ${args} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${status}" STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${out}${err}")
endif()
# What a passing run left (a fatal report's 16 MiB memory dump among it) goes.
file(REMOVE_RECURSE ${WORK})
