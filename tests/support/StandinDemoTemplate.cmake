# Lays out the stand-in's demo set in FOLDER with the stand-in XCRUN, anew.
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SIMCTL_STANDIN_HOME=${FOLDER}" "${XCRUN}" simctl standin-demo
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "standin-demo failed (${status}): ${errors}")
endif()
# The template is a state, not a history: the log of its making names a process long gone, whose
# number another process may carry by the time a test asks whether the stand-in is idle.
file(REMOVE "${FOLDER}/invocations.log")
