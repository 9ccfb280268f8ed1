# Code page 852 and font tests; they link only the glyph library, not the game.
add_executable(codepage_test codepage_test.cpp)
target_link_libraries(codepage_test PRIVATE wormfield_glyphs GTest::gtest GTest::gtest_main)
wormfield_warnings(codepage_test)
wormfield_discover_tests(codepage_test)
