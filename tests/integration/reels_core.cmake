# The like and save toggles of the reels against the dev server, with its fault switches.
nivra_add_test(test_reel_toggles LABELS reels-core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_toggles.cpp)
