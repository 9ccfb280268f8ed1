# What the end-to-end tests' configuration shares: the Python that runs a script, and one
# ctest entry for each of its cases so that they run side by side.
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
                      "it. Install the Debian packages ${packages} (make deps installs "
                      "scripts/debian-packages.txt).")
endfunction()

# A ctest entry <prefix>_<case> for each of CASES: `python script class.test_<case>`, with
# its TIMEOUT and ENVIRONMENT.
function(wormfield_e2e_tests prefix python script class)
  cmake_parse_arguments(arg "" "TIMEOUT" "ENVIRONMENT;CASES" ${ARGN})
  foreach(case IN LISTS arg_CASES)
    add_test(NAME ${prefix}_${case} COMMAND ${python} ${script} ${class}.test_${case})
    set_tests_properties(${prefix}_${case} PROPERTIES TIMEOUT ${arg_TIMEOUT}
                         ENVIRONMENT "${arg_ENVIRONMENT}")
  endforeach()
endfunction()
