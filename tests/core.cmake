# The virtual PC and the game on the test host.
wormfield_gtest(platform_test platform_test.cpp)
wormfield_gtest(game_test game_test.cpp)
