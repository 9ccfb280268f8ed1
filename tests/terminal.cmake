# The terminal host: key decoding through a pipe, the frames it shows, and end-to-end
# runs of the real binary in tmux.
wormfield_gtest(terminal_keys_test terminal_keys_test.cpp)
target_link_libraries(terminal_keys_test PRIVATE wormfield_terminal)
wormfield_gtest(terminal_frames_test terminal_frames_test.cpp)
target_link_libraries(terminal_frames_test PRIVATE wormfield_terminal)
