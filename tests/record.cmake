# Records across the displays: a test host's record replayed on the terminal and the
# window, and live games there recorded and replayed on the test host.
wormfield_e2e_tests(record_e2e ${WORMFIELD_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/record_e2e.py
                    TIMEOUT 120
                    ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>;RECORD_TOOL=$<TARGET_FILE:wormfield_record_tool>")
