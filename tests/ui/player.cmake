# The player screen's state with the fake engine, against a canned server and the dev server.
nivra_add_test(test_player_screen UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_screen.cpp)
# The player screen over real libmpv, against the dev server's sample clips.
nivra_add_test(test_player_libmpv UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_player_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
