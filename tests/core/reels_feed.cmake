# The reels feed's inputs and throttles, the card's taps and its texts, on a fake clock.
nivra_add_test(test_reel_feed_rules LABELS reels-feed SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_feed_rules.cpp)
