# The title player's logic.
nivra_add_test(test_player_rules UI LABELS player SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_player_rules.cpp)
