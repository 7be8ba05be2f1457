# The room player's rules: which engine errors are waited out, the guests' re-alignment
# threshold, the timeline's times, the series' episode list and the link a room plays.
nivra_add_test(test_room_playback_rules LABELS room-player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_room_playback_rules.cpp)
