# Records across the displays: a test host's record replayed on the terminal, the window
# and the image terminals, and live games there recorded and replayed on the test host.
# The Python that runs them must have PIL, which reads the screenshots, and pyte, which
# reads the image terminals' text.
if(WORMFIELD_QUICK_TESTS)
  return()
endif()
wormfield_require_python(WORMFIELD_RECORD_PYTHON "PIL, pyte" "python3-pil python3-pyte"
                         ${Python3_EXECUTABLE} /usr/bin/python3)
wormfield_e2e_tests(record_e2e ${WORMFIELD_RECORD_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/record_e2e.py
                    TIMEOUT 120
                    ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>;RECORD_TOOL=$<TARGET_FILE:wormfield_record_tool>")
