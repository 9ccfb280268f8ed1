# Code page 852 and font tests; they link the glyph library and the test host's reading of
# code page 852 as UTF-8, not the game.
add_executable(codepage_test codepage_test.cpp)
target_link_libraries(codepage_test PRIVATE wormfield_glyphs wormfield_test_host GTest::gtest
                      GTest::gtest_main)
wormfield_warnings(codepage_test)
wormfield_discover_tests(codepage_test)
