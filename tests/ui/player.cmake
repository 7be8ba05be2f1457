# The player screen's state with the fake engine, against a canned server and the dev server.
nivra_add_test(test_player_screen UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_screen.cpp)
# The player screen over real libmpv, against the dev server's sample clips.
nivra_add_test(test_player_libmpv UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_player_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# The playback session every player shares, with the fake engine and a fake clock: opening,
# the engine's events, the error rules and texts, keep-awake, the libmpv property helper.
nivra_add_test(test_playback_session UI LABELS player layout newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playback_session.cpp)
# The playback session over real libmpv on a sample clip of the dev server.
nivra_add_test(test_playback_session_libmpv UI LABELS player layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playback_session_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_playback_session_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# The player controls every player shares, over a playback session without a player screen:
# auto-hide on the fake clock, the lock, clamped levels, the keys and their route, Escape.
nivra_add_test(test_player_controls_state UI LABELS player player-ui layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_controls_state.cpp)
