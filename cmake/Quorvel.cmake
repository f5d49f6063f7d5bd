# quorvel_compile_in_batches(<target> KILOBYTES <n> | FILES <n> [ALONE_FROM_KILOBYTES <n>])
# Compiles the target's files several at a time as one unit, so that the headers they share are
# parsed and their templates instantiated and optimised once per batch instead of once per file:
# most of a small file's cost. KILOBYTES fills each batch in the files' order up to about that much
# source, so that many small files share a unit and a large one keeps a unit nearly to itself.
# FILES puts that many files in each batch; a file of ALONE_FROM_KILOBYTES or more is compiled by
# itself, so that no unit takes far longer than the rest, while the others keep their batches.
# Names at file scope must differ between the files of one batch. Files that do not exist when the
# build is configured (generated ones) are compiled alone.
function(quorvel_compile_in_batches target)
  cmake_parse_arguments(ARG "" "KILOBYTES;FILES;ALONE_FROM_KILOBYTES" "" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Grouped once the folder has set every property of its sources (files it compiles alone).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL quorvel_group_batches ${target} \"${ARG_KILOBYTES}\" \"${ARG_FILES}\" \"${ARG_ALONE_FROM_KILOBYTES}\")")
  # In a batch every file is an included one, and g++ then warns of each type of an anonymous
  # namespace that a fixture or a coroutine frame holds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

function(quorvel_group_batches target kilobytes files alone_from)
  get_target_property(sources ${target} SOURCES)
  set(batch 0)
  set(filled 0)
  set(position 0)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(skipped ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path} OR skipped)
      continue()
    endif()
    file(SIZE ${path} size)
    if(files)
      # The file's place among the target's files decides its batch, as a large file's absence
      # leaves its neighbours' batches as they were.
      math(EXPR group "${position} / ${files}")
      math(EXPR position "${position} + 1")
      if(alone_from)
        math(EXPR limit "${alone_from} * 1024")
        if(size GREATER_EQUAL limit)
          get_filename_component(group ${path} NAME_WE)
        endif()
      endif()
    else()
      math(EXPR room "${kilobytes} * 1024 - ${size}")
      if(filled GREATER 0 AND filled GREATER room)
        math(EXPR batch "${batch} + 1")
        set(filled 0)
      endif()
      math(EXPR filled "${filled} + ${size}")
      set(group ${batch})
    endif()
    set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "batch_${group}")
  endforeach()
endfunction()

# How the program's executable, libraries and modules are linked. The loader reads every relocation
# at each launch: packed relative relocations (DT_RELR) take a few bits each instead of 24 bytes.
# mold 1.10 writes them without the version dependency that glibc then asks for and refuses to load
# such a library, so these are linked by the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUORVEL_LINKER_PACKS_RELATIVE_RELOCATIONS)
function(quorvel_link_options target)
  if(QUORVEL_LINKER_PACKS_RELATIVE_RELOCATIONS)
    if(QUORVEL_LINKER_MOLD)
      target_link_options(${target} PRIVATE -fuse-ld=bfd)
    endif()
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()

# quorvel_runs_with(<target> <program, module or file>...)
# What <target> starts or loads when it runs, as against what it links: built before <target> is
# linked, while <target>'s own files compile. As a dependency of the whole target, every file of a
# test program that starts the program waited for the program, which is linked last of all. <target>
# is linked again whenever one of them is; the stand-ins, built first, stay whole-target
# dependencies of the test support, which dozens of test programs link.
function(quorvel_runs_with target)
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      set(dep "$<TARGET_FILE:${dep}>")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${dep}")
  endforeach()
endfunction()

# Everything else (the test programs, the benchmarks, the stand-ins) is linked by mold where it is
# installed (scripts/setup installs it): several times faster than the default linker, at the end of
# a build, when little else is left to run.
check_linker_flag(CXX "-fuse-ld=mold" QUORVEL_LINKER_MOLD)
if(QUORVEL_LINKER_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# quorvel_shared_object(<target>)
# Where the program's shared libraries and modules go, and how they bind. All in one folder, so
# that the build tree's RUNPATH has one entry: with a folder per library, the loader looked for
# every system library in each of them first, some 1,200 failed opens at each launch. A library's
# calls to its own functions are bound when it is linked, as in Qt's own libraries, which halves
# the symbols the loader looks up at each launch.
function(quorvel_shared_object target)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  quorvel_link_options(${target})
endfunction()

# quorvel_library(<folder> [DEPS <targets>...])
# A shared library quorvel_<folder> from the .cpp/.h files of src/<folder> (not its sub-folders,
# which are libraries of their own). Shared, so that the test programs, most of which link a large
# part of the program, do not each carry a copy of it.
function(quorvel_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" name ${folder})
  string(REPLACE "-" "_" name ${name})
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(quorvel_${name} SHARED ${sources})
    quorvel_shared_object(quorvel_${name})
    # A change to one file rebuilds its batch: some 60 KB of source.
    quorvel_compile_in_batches(quorvel_${name} KILOBYTES 64)
    target_include_directories(quorvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_PROGRAM_LIBRARIES quorvel_${name})
  else()
    # Interfaces only: the seams that a library above implements.
    add_library(quorvel_${name} INTERFACE ${sources})
    target_include_directories(quorvel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quorvel_program(<target>)
# The program's executable holds the code of every program library itself instead of loading them:
# a launch spent about as long looking up symbols across the program's 27 libraries as a bare Qt
# window takes to start. The same objects make the libraries, which the tests and benchmarks link,
# so nothing is compiled twice. The libraries' usage requirements come through quorvel_app, whose
# libraries --as-needed then leaves out, as every symbol is already defined. The modules take the
# program's functions from the executable, which exports them.
function(quorvel_program target)
  get_property(libraries GLOBAL PROPERTY QUORVEL_PROGRAM_LIBRARIES)
  foreach(library ${libraries})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
  endforeach()
  # What a library links privately the executable must link as well.
  target_link_libraries(${target} PRIVATE quorvel_app PkgConfig::XCB)
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  quorvel_link_options(${target})
  # No RUNPATH: the loader would look for every system library in the program's library folder first.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON SKIP_BUILD_RPATH ON)
endfunction()

# quorvel_module(<target> <sources>... LIBS <targets>...)
# A module of the program's own (see platform/ProgramModule.h), linking only the libraries it
# brings (LIBS), never a program library: those functions come from the process that loads it, so
# that it never loads second copies of the program's libraries (and their singletons) beside an
# executable that holds them.
function(quorvel_module target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  quorvel_shared_object(${target})
endfunction()

# quorvel_tool_registration(<function> HEADER <header> QUIT_ORDER <number>)
# Declares a tool folder's registration function, `void <function>(ToolRegistry&, const ToolServices&)`
# in <header> beside the folder's CMakeLists.txt. The application calls every declared function,
# lowest QUIT_ORDER first, which is the order of the tools' quit steps; numbers are unique, and the
# gaps between them leave room for new tools.
function(quorvel_tool_registration function)
  cmake_parse_arguments(ARG "" "HEADER;QUIT_ORDER" "" ${ARGN})
  if(NOT ARG_HEADER OR NOT ARG_QUIT_ORDER MATCHES "^[0-9]+$")
    message(FATAL_ERROR "quorvel_tool_registration(${function}): give HEADER and a whole-number QUIT_ORDER")
  endif()
  file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_HEADER})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_TOOL_REGISTRATIONS "${ARG_QUIT_ORDER}|${function}|${header}")
endfunction()

# quorvel_add_tool_registrations(<target>)
# Writes registerAllTools() (declared in src/app/ToolRegistrations.h), which calls the declared
# registration functions by quit order, and compiles it into <target>. The file is rewritten only
# when the list changes.
function(quorvel_add_tool_registrations target)
  get_property(registrations GLOBAL PROPERTY QUORVEL_TOOL_REGISTRATIONS)
  list(SORT registrations COMPARE NATURAL)
  set(QUORVEL_TOOL_REGISTRATION_INCLUDES "")
  set(QUORVEL_TOOL_REGISTRATION_CALLS "")
  set(previous "")
  foreach(registration ${registrations})
    string(REPLACE "|" ";" fields "${registration}")
    list(GET fields 0 order)
    list(GET fields 1 function)
    list(GET fields 2 header)
    if(order STREQUAL previous)
      message(FATAL_ERROR "quorvel_tool_registration(${function}): QUIT_ORDER ${order} is taken")
    endif()
    set(previous ${order})
    string(APPEND QUORVEL_TOOL_REGISTRATION_INCLUDES "#include \"${header}\"\n")
    string(APPEND QUORVEL_TOOL_REGISTRATION_CALLS "    ${function}(registry, services);\n")
  endforeach()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/ToolRegistrations.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ToolRegistrations.cpp.in ${output} @ONLY)
  target_sources(${target} PRIVATE ${output})
endfunction()

# quorvel_test(<name> [LIBS <targets>...] [CASES_PER_PROCESS <n>] [COST_PER_CASE <ms>]
#              [SUITE_CASES_PER_PROCESS <suite>=<n>...] [SUITE_COST_PER_CASE <suite>=<ms>...])
# One GoogleTest executable test_<name> from the .cpp files of the current folder. Its CTest tests
# run a suite each, in parts of at most CASES_PER_PROCESS cases (1: every case alone), see
# QuorvelTestGroups.cmake; SUITE_CASES_PER_PROCESS sets another limit for a suite whose cases are
# much longer than the folder's others, so that no part of it runs far longer than the rest of the
# suite's tests. COST_PER_CASE is about how many milliseconds a case takes (30 unless given),
# SUITE_COST_PER_CASE the same for a suite that differs from the folder's others: a fresh build
# directory has no times measured yet, and CTest then starts the costliest tests first.
function(quorvel_test name)
  cmake_parse_arguments(ARG "" "CASES_PER_PROCESS;COST_PER_CASE"
                        "LIBS;SUITE_CASES_PER_PROCESS;SUITE_COST_PER_CASE" ${ARGN})
  if(NOT DEFINED ARG_CASES_PER_PROCESS)
    set(ARG_CASES_PER_PROCESS 0)
  endif()
  if(NOT DEFINED ARG_COST_PER_CASE)
    set(ARG_COST_PER_CASE 30)
  endif()
  # A list cannot pass through the command line below: its entries go joined by commas.
  list(JOIN ARG_SUITE_CASES_PER_PROCESS "," suite_limits)
  list(JOIN ARG_SUITE_COST_PER_CASE "," suite_costs)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" exe ${name})
  string(REPLACE "-" "_" exe ${exe})
  add_executable(test_${exe} ${sources})
  target_link_libraries(test_${exe} PRIVATE quorvel_test_support ${ARG_LIBS})
  # The test files of one folder share their headers and fakes.
  quorvel_compile_in_batches(test_${exe} FILES 12 ALONE_FROM_KILOBYTES 64)
  # Parameterised cases are named by their own name generators, never by their values' bytes.
  # Labelled by folder: `ctest -L tools-files` runs one tool's tests.
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/test_${exe}_tests.cmake)
  add_custom_command(TARGET test_${exe} POST_BUILD BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:test_${exe}> -D OUTPUT=${tests_file}
            "-D EXECUTOR=$<TARGET_PROPERTY:test_${exe},CROSSCOMPILING_EMULATOR>"
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -D LABEL=${name} -D ENVIRONMENT=QT_QPA_PLATFORM=offscreen
            -D CASES_PER_PROCESS=${ARG_CASES_PER_PROCESS} -D COST_PER_CASE=${ARG_COST_PER_CASE}
            "-D SUITE_CASES_PER_PROCESS=${suite_limits}" "-D SUITE_COST_PER_CASE=${suite_costs}"
            -P ${PROJECT_SOURCE_DIR}/cmake/QuorvelTestGroups.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/test_${exe}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\nelse()\n"
       "  add_test(test_${exe}_NOT_BUILT test_${exe}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# quorvel_write_info_json(<path>)
# The information file the program reads at launch, from the cache variables above.
function(quorvel_write_info_json path)
  set(entries
    CFBundleIdentifier QUORVEL_BUNDLE_IDENTIFIER
    CFBundleShortVersionString PROJECT_VERSION
    CFBundleVersion QUORVEL_BUILD_NUMBER
    QuorvelAnalyticsEndpoint QUORVEL_ANALYTICS_ENDPOINT
    QuorvelCrashReportEndpoint QUORVEL_CRASH_REPORT_ENDPOINT
    QuorvelUpdateFeedURL QUORVEL_UPDATE_FEED_URL
    QuorvelUpdatePublicKey QUORVEL_UPDATE_PUBLIC_KEY
    QuorvelWebsiteHost QUORVEL_WEBSITE_HOST
    QuorvelSupportPageHost QUORVEL_SUPPORT_PAGE_HOST
    QuorvelSupportPagePath QUORVEL_SUPPORT_PAGE_PATH)
  set(json "{}")
  list(LENGTH entries count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET entries ${i} key)
    list(GET entries ${j} variable)
    # A JSON string: backslashes and quotes escaped; the values are single-line texts.
    string(REPLACE "\\" "\\\\" value "${${variable}}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(JSON json SET "${json}" "${key}" "\"${value}\"")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${json}\n" @ONLY)
endfunction()
