# The window host: its key translation and picture on their own, and end-to-end runs of
# the real binary in a virtual X server.
wormfield_gtest(window_keys_test window_keys_test.cpp)
target_link_libraries(window_keys_test PRIVATE wormfield_window)
wormfield_gtest(window_picture_test window_picture_test.cpp)
target_link_libraries(window_picture_test PRIVATE wormfield_window)
