# The player controls' rules and timers on a fake clock: GUI-free.
nivra_add_test(test_player_controls LABELS player-ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_controls.cpp)
