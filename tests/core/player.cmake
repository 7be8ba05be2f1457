# The title player's rules: GUI-free, no display.
nivra_add_test(test_player_rules LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_rules.cpp)
