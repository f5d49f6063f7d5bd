# Run by CMake after a test program is linked (see quorvel_test): lists the program's GoogleTest
# cases and writes the CTest tests that run them, a process per suite (a fixture or a table) rather
# than per case. A process start costs a test program more than most of its cases take (the
# dynamic loader alone, across the program's libraries and Qt's), and a suite's cases then share
# what it sets up once. A suite of more than CASES_PER_PROCESS cases runs in parts of at most that
# many, so that the parts run side by side; with 1 every case runs alone (named Suite.case, as
# GoogleTest names it), for cases that each start their own servers and programs.
#
# Variables: EXECUTABLE, EXECUTOR (what runs it, when it is built for another machine), OUTPUT (the
# file to write), WORKING_DIRECTORY, LABEL, ENVIRONMENT, CASES_PER_PROCESS (0: no limit),
# SUITE_CASES_PER_PROCESS (suite=limit entries, separated by commas: a suite's own limit),
# COST_PER_CASE and SUITE_COST_PER_CASE (suite=milliseconds entries): about how long a case takes,
# which with a process's start makes the COST that CTest schedules by before it has measured, the
# longest first. A test that starts last holds up the whole run by as long as it takes.

execute_process(COMMAND ${EXECUTOR} "${EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

# The listing: "Suite." lines, each followed by its cases indented by two blanks.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    math(EXPR suites "${suites} + 1")
    set(suite_${suites} "${CMAKE_MATCH_1}")
    set(cases_${suites} "")
  elseif(line MATCHES "^  ([^ ]+)" AND suites GREATER 0)
    list(APPEND cases_${suites} "${CMAKE_MATCH_1}")
  endif()
endforeach()

# A run whose every case skipped says so in its last line (tests/support/TestMain.cpp); one that ran
# any case counts by its cases.
set(properties
  WORKING_DIRECTORY "[==[${WORKING_DIRECTORY}]==]"
  SKIP_REGULAR_EXPRESSION "[==[Every test of this run was skipped\\.]==]"
  LABELS "[==[${LABEL}]==]")
if(ENVIRONMENT)
  list(APPEND properties ENVIRONMENT "[==[${ENVIRONMENT}]==]")
endif()

set(script "")
# A test program's start: loading its libraries and making its application object.
set(start_cost 300)
function(add_group name filter count)
  math(EXPR cost "${start_cost} + ${count} * ${case_cost}")
  set(command "")
  foreach(word IN LISTS EXECUTOR)
    string(APPEND command "[==[${word}]==] ")
  endforeach()
  string(APPEND script "add_test([==[${name}]==] ${command}[==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${properties} COST ${cost})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" " " properties "${properties}")

# The number a "suite=N" entry of `entries` gives `suite`, else `default`.
function(suite_setting out suite entries default)
  set(value ${default})
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      set(value ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

set(suite_limits "")
if(SUITE_CASES_PER_PROCESS)
  string(REPLACE "," ";" suite_limits "${SUITE_CASES_PER_PROCESS}")
endif()
set(suite_costs "")
if(SUITE_COST_PER_CASE)
  string(REPLACE "," ";" suite_costs "${SUITE_COST_PER_CASE}")
endif()
if(suites GREATER 0)
  foreach(index RANGE 1 ${suites})
    set(suite "${suite_${index}}")
    set(cases ${cases_${index}})
    list(LENGTH cases count)
    if(count EQUAL 0)
      continue()
    endif()
    suite_setting(limit "${suite}" "${suite_limits}" ${CASES_PER_PROCESS})
    suite_setting(case_cost "${suite}" "${suite_costs}" ${COST_PER_CASE})
    if(limit LESS_EQUAL 0 OR limit GREATER count)
      set(limit ${count})
    endif()
    if(count EQUAL 1 OR limit EQUAL 1)
      foreach(case IN LISTS cases)
        add_group("${suite}.${case}" "${suite}.${case}" 1)
      endforeach()
    elseif(limit EQUAL count)
      add_group("${suite}" "${suite}.*" ${count})
    else()
      # Parts of nearly equal size, in the suite's order.
      math(EXPR parts "(${count} + ${limit} - 1) / ${limit}")
      set(first 0)
      foreach(part RANGE 1 ${parts})
        math(EXPR last "${count} * ${part} / ${parts} - 1")
        set(filter "")
        foreach(position RANGE ${first} ${last})
          list(GET cases ${position} case)
          list(APPEND filter "${suite}.${case}")
        endforeach()
        list(JOIN filter ":" filter)
        math(EXPR size "${last} - ${first} + 1")
        add_group("${suite} (${part} of ${parts})" "${filter}" ${size})
        math(EXPR first "${last} + 1")
      endforeach()
    endif()
  endforeach()
endif()
file(WRITE "${OUTPUT}" "${script}")
