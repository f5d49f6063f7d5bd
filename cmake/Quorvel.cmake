# quorvel_library(<folder> [DEPS <targets>...])
# A static library quorvel_<folder> from the .cpp/.h files of src/<folder> (not its sub-folders,
# which are libraries of their own).
function(quorvel_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" name ${folder})
  string(REPLACE "-" "_" name ${name})
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(quorvel_${name} STATIC ${sources})
    target_include_directories(quorvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} PUBLIC ${ARG_DEPS})
  else()
    # Interfaces only: the seams that a library above implements.
    add_library(quorvel_${name} INTERFACE ${sources})
    target_include_directories(quorvel_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(quorvel_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quorvel_test(<name> [LIBS <targets>...])
# One GoogleTest executable test_<name> from the .cpp files of the current folder.
function(quorvel_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" exe ${name})
  string(REPLACE "-" "_" exe ${exe})
  add_executable(test_${exe} ${sources})
  target_link_libraries(test_${exe} PRIVATE quorvel_test_support ${ARG_LIBS})
  # Parameterised cases are named by their own name generators, never by their values' bytes.
  gtest_discover_tests(test_${exe} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TRUE
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
