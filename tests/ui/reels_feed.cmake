# The reels feed against the dev server: loading, the remembered feed, routes and targets, the
# following tab, covering, watch time and views, the refresh toast, keys, and the reel card.
nivra_add_test(test_reels_feed UI COST 20 LABELS reels-feed SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reels_feed.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels-feed")
