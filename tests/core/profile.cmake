# The own profile's view rules: header fallbacks, counts, continue-watching tiles, playlists.
nivra_add_test(test_own_profile_view LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_view.cpp)
# The own profile's continue-watching rows: what stays, the local positions, the order, the
# catalogue's artwork, the offline re-merge.
nivra_add_test(test_own_profile_cw_rows LABELS profile-cw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_cw_rows.cpp)
# How the friend search and the follow lists read user maps.
nivra_add_test(test_user_list_rows LABELS profile-cw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_user_list_rows.cpp)
# The public profile's rules: the Jalali member-since date, view counts, the watched titles.
nivra_add_test(test_public_profile_rules LABELS public-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_public_profile_rules.cpp)
