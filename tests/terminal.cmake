# The terminal host: key decoding through a pipe, the frames it shows, and end-to-end
# runs of the real binary in tmux.
wormfield_gtest(terminal_keys_test terminal_keys_test.cpp)
target_link_libraries(terminal_keys_test PRIVATE wormfield_terminal)
wormfield_gtest(terminal_frames_test terminal_frames_test.cpp)
target_link_libraries(terminal_frames_test PRIVATE wormfield_terminal)
wormfield_gtest(terminal_signals_test terminal_signals_test.cpp)
target_link_libraries(terminal_signals_test PRIVATE wormfield_terminal util)
wormfield_gtest(terminal_pixels_test terminal_pixels_test.cpp)
find_package(ZLIB REQUIRED)  # the test decodes the images with the libraries themselves
target_link_libraries(terminal_pixels_test PRIVATE wormfield_terminal PkgConfig::SIXEL ZLIB::ZLIB)

if(WORMFIELD_QUICK_TESTS)
  return()
endif()

# End-to-end: the real binary in tmux panes of their own (and on a pseudo-terminal), one
# ctest entry a case so they run side by side.
include(${CMAKE_CURRENT_LIST_DIR}/e2e.cmake)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
wormfield_require_program(WORMFIELD_TMUX tmux tmux)
wormfield_require_program(WORMFIELD_TIC tic ncurses-bin)  # a terminal description of our own
wormfield_e2e_tests(terminal_e2e ${Python3_EXECUTABLE}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_e2e.py
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>")

# End-to-end under faults: the terminal's input closing, random bytes typed for seconds, a
# terminal resized to tiny and back during a game, absurd sizes, signals, refused starts.
wormfield_e2e_tests(terminal_e2e_fault ${Python3_EXECUTABLE}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_faults.py
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>")

# End-to-end in terminals that show images: xterm as a VT340 (sixel) and kitty, each under
# its own Xvfb, read back by screenshot, also with tmux and screen inside; and a
# pseudo-terminal that answers as they would, its output decoded.
wormfield_require_program(WORMFIELD_SCREEN screen screen)
wormfield_require_program(WORMFIELD_XTERM xterm xterm)
wormfield_require_program(WORMFIELD_KITTY kitty kitty)
wormfield_require_program(WORMFIELD_XVFB Xvfb xvfb)
wormfield_require_program(WORMFIELD_XWD xwd x11-apps)
# The Python that runs them must have PIL, which reads the screenshots.
wormfield_require_python(WORMFIELD_PIL_PYTHON PIL python3-pil ${Python3_EXECUTABLE} /usr/bin/python3)
# The slow-link cases take most of a minute by design (answers a second late, with jitter),
# so their entries get room to spare on a busy machine; the timeout is only there for a hang.
wormfield_e2e_tests(terminal_e2e_images ${WORMFIELD_PIL_PYTHON}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/image_terminal_e2e.py
                    TIMEOUT 300 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>")

# End-to-end: what a player sees, read by an independent terminal emulator (pyte) over a
# pseudo-terminal, in several terminal types, locales and colour settings. The Python that
# runs them must have pyte: the one CMake found, else the system's.
wormfield_require_program(WORMFIELD_LOCALEDEF localedef locales)
wormfield_require_program(WORMFIELD_INFOCMP infocmp ncurses-bin)
wormfield_require_python(WORMFIELD_PYTE_PYTHON pyte python3-pyte ${Python3_EXECUTABLE}
                         /usr/bin/python3)
wormfield_e2e_tests(terminal_e2e_screen ${WORMFIELD_PYTE_PYTHON}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_screen.py
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>")
