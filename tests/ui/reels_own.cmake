# The user's own reels against the dev server, signed in as the demo user: the manage grid with
# its totals, cache and deletes, the edit screen's local-first save, and the create-reel wizard
# (steps, preview players over fake engines, the multipart upload and its outcomes).
nivra_add_test(test_own_reels UI COST 40 LABELS reels-own social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_reels.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels-own")
set_tests_properties(test_own_reels PROPERTIES TIMEOUT 900)
