# The actor screens' reading and formatting rules (facts card, tiles, cards, heart, grid).
nivra_add_test(test_actor_format LABELS actors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actor_format.cpp)
