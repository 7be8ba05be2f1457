# How the playlist screens read the server's playlist maps: ids, counts, flags, the owner, the
# explore order and its name filter, and the page's titles.
nivra_add_test(test_playlist_rules LABELS playlists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playlist_rules.cpp)
