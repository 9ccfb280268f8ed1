include(${CMAKE_CURRENT_LIST_DIR}/e2e.cmake)

# The page in a headless chromium (ctest in the browser build): each scenario opens the
# built page as a file in a browser of its own. The Python that runs them must have
# Selenium and PIL: the system's, else the first on the path.
wormfield_require_program(WORMFIELD_CHROMIUM chromium chromium)
wormfield_require_program(WORMFIELD_CHROMEDRIVER chromedriver chromium-driver)
wormfield_require_python(WORMFIELD_WEB_PYTHON3 "selenium, PIL" "python3-selenium python3-pil"
                         /usr/bin/python3 python3)
wormfield_e2e_tests(web_e2e ${WORMFIELD_WEB_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/e2e/web_e2e.py
                    TIMEOUT 180
                    ENVIRONMENT "WORMFIELD_PAGE=$<TARGET_FILE:wormfield>;CHROMIUM=${WORMFIELD_CHROMIUM};CHROMEDRIVER=${WORMFIELD_CHROMEDRIVER}")
# Records and the page: a test host's record opened there, a live game there taken from its
# link and replayed on the test host (by the native build's record tool), bad records.
if(WORMFIELD_RECORD_TOOL)
  wormfield_e2e_tests(web_record_e2e ${WORMFIELD_WEB_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/e2e/page_record_e2e.py
                      TIMEOUT 180
                      ENVIRONMENT "WORMFIELD_PAGE=$<TARGET_FILE:wormfield>;RECORD_TOOL=${WORMFIELD_RECORD_TOOL};CHROMIUM=${WORMFIELD_CHROMIUM};CHROMEDRIVER=${WORMFIELD_CHROMEDRIVER}")
endif()
wormfield_e2e_tests(web_pad_e2e ${WORMFIELD_WEB_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/e2e/web_pad_e2e.py
                    TIMEOUT 180
                    ENVIRONMENT "WORMFIELD_PAGE=$<TARGET_FILE:wormfield>;CHROMIUM=${WORMFIELD_CHROMIUM};CHROMEDRIVER=${WORMFIELD_CHROMEDRIVER}")
# How the page fits the picture to a desktop's and a phone's page, and explains the keys.
wormfield_e2e_tests(page_fit_e2e ${WORMFIELD_WEB_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/e2e/page_fit_e2e.py
                    TIMEOUT 180
                    ENVIRONMENT "WORMFIELD_PAGE=$<TARGET_FILE:wormfield>;CHROMIUM=${WORMFIELD_CHROMIUM};CHROMEDRIVER=${WORMFIELD_CHROMEDRIVER}")
