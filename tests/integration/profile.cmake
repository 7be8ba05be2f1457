# The profile counts through the app's own wiring, against the dev server.
nivra_add_test(test_profile_stats_wiring LABELS profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_stats_wiring.cpp)
# The own profile screen's state: loads, failures, counts, overlapping loads and reload triggers.
nivra_add_test(test_own_profile_state UI LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_state.cpp)
# The own profile's continue-watching actions: offline re-merge, removal, opening a row.
nivra_add_test(test_own_profile_cw UI LABELS profile-cw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_cw.cpp)
