# The list screens (all titles, filtered titles, saved titles, archive) against the dev server,
# signed in as the demo user; writes their shots to shots/browse/*.png.
nivra_add_test(test_browse_screens UI COST 16 LABELS browse SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_browse_screens.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
