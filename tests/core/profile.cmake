# The own profile's view rules: header fallbacks, counts, continue-watching tiles, playlists.
nivra_add_test(test_own_profile_view LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_view.cpp)
# How the friend search and the follow lists read user maps.
nivra_add_test(test_user_list_rows LABELS profile-cw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_user_list_rows.cpp)
