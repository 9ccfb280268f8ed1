# The virtual PC and the game on the test host.
wormfield_gtest(platform_test platform_test.cpp)
wormfield_gtest(game_test game_test.cpp)
wormfield_gtest(menu_test menu_test.cpp)
wormfield_gtest(items_test items_test.cpp)
wormfield_gtest(hostile_test hostile_test.cpp)
wormfield_gtest(pc_keys_test pc_keys_test.cpp)
wormfield_gtest(pad_test pad_test.cpp)
wormfield_gtest(damage_test damage_test.cpp)
