# The web host's key translation, built natively: browser key events and the PC keystrokes
# they become. The page itself is tested in a browser by the web build (web_page.cmake).
add_library(wormfield_web_keys STATIC ${PROJECT_SOURCE_DIR}/platform/web/dom_keys.cpp)
target_link_libraries(wormfield_web_keys PUBLIC wormfield_pc)
wormfield_warnings(wormfield_web_keys)
wormfield_gtest(web_keys_test web_keys_test.cpp)
target_link_libraries(web_keys_test PRIVATE wormfield_web_keys)
