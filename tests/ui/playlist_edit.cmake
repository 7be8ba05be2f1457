# Creating a playlist (the wizard, its id told from older servers' answers, the titles in the
# order chosen) and editing one (removals, additions, the save order, partial failures, the
# delete) in the running app against the dev server.
nivra_add_test(test_playlist_edit UI COST 70 LABELS playlist-edit social-faults reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playlist_edit.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/playlist-edit")
