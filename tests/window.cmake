# The window host: its key translation on its own, the picture maker it shows (the page's
# too) without any display, and end-to-end runs of the real binary in a virtual X server.
wormfield_gtest(window_keys_test window_keys_test.cpp)
target_link_libraries(window_keys_test PRIVATE wormfield_window)
wormfield_gtest(window_pad_test window_pad_test.cpp)
target_link_libraries(window_pad_test PRIVATE wormfield_window)
wormfield_gtest(picture_test picture_test.cpp)
target_link_libraries(picture_test PRIVATE wormfield_picture)

if(WORMFIELD_QUICK_TESTS)
  return()
endif()

# End-to-end: each case starts its own Xvfb (a free display number) and the binary.
include(${CMAKE_CURRENT_LIST_DIR}/e2e.cmake)
find_package(X11 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The Python that runs them must have PIL, which reads the screenshots.
wormfield_require_python(WORMFIELD_PIL_PYTHON PIL python3-pil ${Python3_EXECUTABLE} /usr/bin/python3)
wormfield_require_program(WORMFIELD_XVFB Xvfb xvfb)
wormfield_require_program(WORMFIELD_XDOTOOL xdotool xdotool)
wormfield_require_program(WORMFIELD_XDPYINFO xdpyinfo x11-utils)  # an X server taking connections
wormfield_require_program(WORMFIELD_XWD xwd x11-apps)
wormfield_require_program(WORMFIELD_XPROP xprop x11-utils)
wormfield_require_program(WORMFIELD_OPENBOX openbox openbox)
add_executable(window_close_request e2e/window_close_request.cpp)
target_link_libraries(window_close_request PRIVATE X11::X11)
wormfield_warnings(window_close_request)
add_executable(window_drag_source e2e/window_drag_source.cpp)
target_link_libraries(window_drag_source PRIVATE X11::X11)
wormfield_warnings(window_drag_source)
wormfield_e2e_tests(window_e2e ${WORMFIELD_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_e2e.py
                    TIMEOUT 90
                    ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>;WINDOW_CLOSE_REQUEST=$<TARGET_FILE:window_close_request>;WINDOW_DRAG_SOURCE=$<TARGET_FILE:window_drag_source>")

# The window with virtual game pads only, driven through the test program's input.
add_executable(window_pad_driver e2e/window_pad_driver.cpp)
target_link_libraries(window_pad_driver PRIVATE wormfield_game wormfield_window)
wormfield_warnings(window_pad_driver)
wormfield_e2e_tests(window_pad_e2e ${WORMFIELD_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_pad_e2e.py
                    TIMEOUT 90 ENVIRONMENT "WINDOW_PAD_DRIVER=$<TARGET_FILE:window_pad_driver>")

# What the program maps: no display or audio library for --version, --help or a game in the
# terminal, the window's from its module, and a missing module said in one line.
wormfield_e2e_tests(loaded_libraries_e2e ${Python3_EXECUTABLE}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/loaded_libraries_e2e.py
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>")

# The window host's wakes counted while keys are typed into it.
add_executable(window_wake_counter e2e/window_wake_counter.cpp)
target_link_libraries(window_wake_counter PRIVATE wormfield_window)
wormfield_warnings(window_wake_counter)
wormfield_e2e_tests(window_wakes_e2e ${WORMFIELD_PIL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_wakes_e2e.py
                    TIMEOUT 60 ENVIRONMENT "WINDOW_WAKE_COUNTER=$<TARGET_FILE:window_wake_counter>")
