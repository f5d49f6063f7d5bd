# Lays out the stand-in's demo set in FOLDER with the stand-in XCRUN, anew.
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SIMCTL_STANDIN_HOME=${FOLDER}" "${XCRUN}" simctl standin-demo
                OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "standin-demo failed (${status}): ${errors}")
endif()
