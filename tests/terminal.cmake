# The terminal host: key decoding through a pipe, the frames it shows, and end-to-end
# runs of the real binary in tmux.
wormfield_gtest(terminal_keys_test terminal_keys_test.cpp)
target_link_libraries(terminal_keys_test PRIVATE wormfield_terminal)
wormfield_gtest(terminal_frames_test terminal_frames_test.cpp)
target_link_libraries(terminal_frames_test PRIVATE wormfield_terminal)
wormfield_gtest(terminal_signals_test terminal_signals_test.cpp)
target_link_libraries(terminal_signals_test PRIVATE wormfield_terminal util)
wormfield_gtest(terminal_pixels_test terminal_pixels_test.cpp)
target_link_libraries(terminal_pixels_test PRIVATE wormfield_terminal util)

# End-to-end: the real binary in tmux panes of their own (and on a pseudo-terminal), one
# ctest entry a case so they run side by side.
include(${CMAKE_CURRENT_LIST_DIR}/e2e.cmake)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
wormfield_require_program(WORMFIELD_TMUX tmux tmux)
wormfield_require_program(WORMFIELD_TIC tic ncurses-bin)  # a terminal description of our own
wormfield_e2e_tests(terminal_e2e Python3::Interpreter
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_e2e.py TerminalEndToEnd
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>"
                    CASES menu_and_reports short_game_steered_by_arrows
                          running_off_the_field_ends_the_game ctrl_c_breaks_off_with_255
                          signals_restore_the_terminal_and_end_the_program ctrl_z_suspends_and_resumes
                          small_terminal_holds_the_game_until_it_grows unknown_terminal_type_is_refused
                          command_line a_step_sends_a_few_cells_not_a_redraw)

# End-to-end under faults: the terminal's input closing, random bytes typed for seconds, a
# terminal resized to tiny and back during a game, absurd sizes, signals, refused starts.
wormfield_e2e_tests(terminal_e2e_fault Python3::Interpreter
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_faults.py TerminalFaults
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>"
                    CASES hangup input_closed_while_the_display_stays random_bytes_typed_for_seconds
                          resized_to_tiny_and_back_during_a_game
                          every_ending_signal_gives_the_terminal_back absurd_terminal_sizes
                          a_refused_start_says_why_and_leaves_the_terminal_alone
                          the_size_comes_from_the_terminal_not_the_environment
                          a_closed_stderr_is_opened_on_dev_null a_flood_of_input_starves_nothing)

# End-to-end in terminals that show images: xterm as a VT340 (sixel) and kitty, each under
# its own Xvfb, read back by screenshot, also with tmux and screen inside; and a
# pseudo-terminal that answers as they would, its output decoded.
wormfield_require_program(WORMFIELD_SCREEN screen screen)
wormfield_require_program(WORMFIELD_XTERM xterm xterm)
wormfield_require_program(WORMFIELD_KITTY kitty kitty)
wormfield_require_program(WORMFIELD_XVFB Xvfb xvfb)
wormfield_require_program(WORMFIELD_XWD xwd x11-apps)
wormfield_e2e_tests(terminal_e2e_images Python3::Interpreter
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/image_terminal_e2e.py ImageTerminalEndToEnd
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>"
                    CASES xterm xterm_resize xterm_blocks xterm_multiplexers kitty kitty_resize
                          kitty_multiplexers pty_too_small pty_endings)

# End-to-end: what a player sees, read by an independent terminal emulator (pyte) over a
# pseudo-terminal, in several terminal types, locales and colour settings. The Python that
# runs them must have pyte: the one CMake found, else the system's.
wormfield_require_program(WORMFIELD_LOCALEDEF localedef locales)
wormfield_require_program(WORMFIELD_INFOCMP infocmp ncurses-bin)
wormfield_require_python(WORMFIELD_PYTE_PYTHON pyte python3-pyte ${Python3_EXECUTABLE}
                         /usr/bin/python3)
wormfield_e2e_tests(terminal_e2e_screen ${WORMFIELD_PYTE_PYTHON}
                    ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_screen.py TerminalScreen
                    TIMEOUT 90 ENVIRONMENT "WORMFIELD=$<TARGET_FILE:wormfield>"
                    CASES green_field_is_the_playable_field text_screen_sits_in_black
                          latin2_locale_gets_its_own_charset
                          a_charset_without_a_letter_gets_a_stand_in
                          a_utf8_locale_not_installed_still_writes_utf8
                          colorterm_truecolor_gives_the_vga_colours_exactly
                          direct_colour_black_is_black_not_the_palette
                          monochrome_head_and_item_differ_in_shape)
