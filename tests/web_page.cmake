# The page in a headless chromium (ctest in the browser build): each scenario opens the
# built page as a file in a browser of its own. The Python that runs them must have
# Selenium and PIL: the system's, else the first on the path.
wormfield_require_program(WORMFIELD_CHROMIUM chromium chromium)
wormfield_require_program(WORMFIELD_CHROMEDRIVER chromedriver chromium-driver)
set(WORMFIELD_WEB_PYTHON3 "")
foreach(python IN ITEMS /usr/bin/python3 python3)
  execute_process(COMMAND ${python} -c "import selenium, PIL" RESULT_VARIABLE no_modules
                  OUTPUT_QUIET ERROR_QUIET)
  if(no_modules EQUAL 0)
    set(WORMFIELD_WEB_PYTHON3 ${python})
    break()
  endif()
endforeach()
if(NOT WORMFIELD_WEB_PYTHON3)
  message(FATAL_ERROR "No python3 with selenium and PIL; the browser tests need them. Install "
                      "the Debian packages python3-selenium and python3-pil (make deps installs "
                      "scripts/debian-packages.txt).")
endif()
foreach(scenario IN ITEMS game touch cost)
  add_test(NAME web_e2e_${scenario}
           COMMAND ${WORMFIELD_WEB_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/e2e/web_e2e.py
                   WebEndToEnd.test_${scenario})
  set_tests_properties(web_e2e_${scenario} PROPERTIES TIMEOUT 180
                       ENVIRONMENT "WORMFIELD_PAGE=$<TARGET_FILE:wormfield>;CHROMIUM=${WORMFIELD_CHROMIUM};CHROMEDRIVER=${WORMFIELD_CHROMEDRIVER}")
endforeach()
# The CPU figures are taken with no other test running.
set_tests_properties(web_e2e_cost PROPERTIES RUN_SERIAL TRUE)
