# The full-screen reel viewer over fake engines and a fake clock: start index, chip, paging,
# views and watch time, likes written back, the shared mute flag, Escape order, leaving to the
# title or the author, keys only on top.
nivra_add_test(test_reel_viewer UI COST 18 LABELS reels-viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_viewer.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels-viewer")
# The comments sheet and the saved reels screen against the dev server.
nivra_add_test(test_reel_comments UI COST 15 LABELS reels-viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_comments.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels-viewer")
nivra_add_test(test_saved_reels UI COST 15 LABELS reels-viewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_saved_reels.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels-viewer")
