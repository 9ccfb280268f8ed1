# What the end-to-end tests' configuration shares: the Python that runs a script, and one
# ctest entry for each of its cases, found in the script itself.
include_guard(GLOBAL)

# The first of the Pythons named after `packages` that imports `modules` ("pyte", "selenium,
# PIL"), into var; with none, the configuration stops with one line naming the Debian
# packages that bring them.
function(wormfield_require_python var modules packages)
  foreach(python IN LISTS ARGN)
    execute_process(COMMAND ${python} -c "import ${modules}" RESULT_VARIABLE missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(${var} ${python} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  list(JOIN ARGN ", " tried)
  message(FATAL_ERROR "No python3 with ${modules} (tried ${tried}); the end-to-end tests need "
                      "it. Install the Debian packages ${packages} (make test installs "
                      "the lists in scripts/packages/).")
endfunction()

# A ctest entry <prefix>_<case> for each test case unittest finds in `script` (its method
# test_<case>), with its TIMEOUT and ENVIRONMENT. The cases are listed when CMake
# configures, and again whenever the script or the harness changes, so a new case runs
# without being named anywhere else.
function(wormfield_e2e_tests prefix python script)
  cmake_parse_arguments(arg "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(e2e ${PROJECT_SOURCE_DIR}/tests/e2e)
  file(GLOB harness CONFIGURE_DEPENDS ${e2e}/harness/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${harness})
  execute_process(COMMAND ${python} -B ${e2e}/harness/discover.py ${script}
                  OUTPUT_VARIABLE found ERROR_VARIABLE error RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed EQUAL 0)
    message(FATAL_ERROR "Cannot list the test cases of ${script}:\n${error}")
  endif()
  string(REPLACE "\n" ";" found "${found}")
  foreach(id IN LISTS found)
    string(REGEX REPLACE "^[^.]*\\.test_" "" case "${id}")
    add_test(NAME ${prefix}_${case} COMMAND ${python} -B ${script} ${id})
    set_tests_properties(${prefix}_${case} PROPERTIES TIMEOUT ${arg_TIMEOUT}
                         ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;${arg_ENVIRONMENT}")
  endforeach()
endfunction()
