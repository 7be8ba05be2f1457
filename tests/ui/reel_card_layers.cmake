# What a reel card draws under its video (a layer the video covers whole is not drawn).
nivra_add_test(test_reel_card_layers UI COST 8 LABELS performance reels-feed SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_card_layers.cpp)
