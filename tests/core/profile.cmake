# The own profile's view rules: header fallbacks, counts, continue-watching tiles, playlists.
nivra_add_test(test_own_profile_view LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_view.cpp)
