# The room player's state with the fake engine and a fake clock, its members on the dev server:
# the guests' synchronisation, heartbeat, levels, badge, engine errors, host control, episodes.
nivra_add_test(test_watch_party_player UI LABELS room-player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_player.cpp)
# Two members with the room player over real libmpv, on the dev server's real-time endpoint.
nivra_add_test(test_watch_party_player_libmpv UI LABELS room-player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_player_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_watch_party_player_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# The room player's controls: leaving the room (two members on the dev server), the top bar, and
# the hidden timeline left alone while the position moves (performance).
nivra_add_test(test_room_controls UI LABELS room-controls performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_room_controls.cpp)
# The room player's subtitles with their settings panel, the chat and the members panels, on the
# dev server with the fake engine (and the real-time endpoint for a removal seen by everybody).
nivra_add_test(test_room_panels UI LABELS room-panels SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_room_panels.cpp)
