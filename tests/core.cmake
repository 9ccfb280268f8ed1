# The virtual PC and the game on the test host.
wormfield_gtest(platform_test platform_test.cpp)
wormfield_gtest(game_test game_test.cpp)
wormfield_gtest(menu_test menu_test.cpp)
wormfield_gtest(items_test items_test.cpp)
wormfield_gtest(hostile_test hostile_test.cpp)
wormfield_gtest(pc_keys_test pc_keys_test.cpp)
wormfield_gtest(pad_test pad_test.cpp)
wormfield_gtest(damage_test damage_test.cpp)
wormfield_gtest(record_test record_test.cpp)
wormfield_gtest(render_test render_test.cpp)
target_link_libraries(render_test PRIVATE wormfield_render wormfield_picture)
# Records made and replayed on the test host, for the end-to-end tests and the benchmarks.
add_executable(wormfield_record_tool record_tool.cpp)
target_link_libraries(wormfield_record_tool PRIVATE wormfield_game wormfield_test_host wormfield_picture
                                                    GTest::gtest)
wormfield_warnings(wormfield_record_tool)
