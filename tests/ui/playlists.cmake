# The playlist page, the explore screen and the liked list against the dev server, signed in as
# the demo user: cache first, the lenient keys, the heart, the unlike, the order and the filter.
nivra_add_test(test_playlist_screens UI COST 25 LABELS playlists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_playlist_screens.cpp)
