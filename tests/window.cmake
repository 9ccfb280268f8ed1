# The window host: its key translation and picture on their own, and end-to-end runs of
# the real binary in a virtual X server.
wormfield_gtest(window_keys_test window_keys_test.cpp)
target_link_libraries(window_keys_test PRIVATE wormfield_window)
wormfield_gtest(window_picture_test window_picture_test.cpp)
target_link_libraries(window_picture_test PRIVATE wormfield_window)

# End-to-end: each scenario starts its own Xvfb (a free display number) and the binary.
find_package(X11 REQUIRED)
find_program(WORMFIELD_PYTHON3 python3 REQUIRED)
wormfield_require_program(WORMFIELD_XVFB Xvfb xvfb)
wormfield_require_program(WORMFIELD_XDOTOOL xdotool xdotool)
wormfield_require_program(WORMFIELD_XWD xwd x11-apps)
wormfield_require_program(WORMFIELD_XPROP xprop x11-utils)
wormfield_require_program(WORMFIELD_OPENBOX openbox openbox)
add_executable(window_close_request e2e/window_close_request.cpp)
target_link_libraries(window_close_request PRIVATE X11::X11)
wormfield_warnings(window_close_request)
foreach(scenario game break close desktop lost_display no_display)
  add_test(NAME window_e2e_${scenario}
           COMMAND ${WORMFIELD_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/window_e2e.py
                   $<TARGET_FILE:wormfield> $<TARGET_FILE:window_close_request> ${scenario})
  set_tests_properties(window_e2e_${scenario} PROPERTIES TIMEOUT 60)
endforeach()
