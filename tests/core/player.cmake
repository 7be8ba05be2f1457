# The title player's rules: GUI-free, no display.
nivra_add_test(test_player_rules LABELS player newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_rules.cpp)
# The route argument and the choice of what the player opens: GUI-free.
nivra_add_test(test_player_source LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_source.cpp)
# The progress saver's schedule on a fake clock and its writes, against the dev server.
nivra_add_test(test_watch_progress_saver LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_progress_saver.cpp)
