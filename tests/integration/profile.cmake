# The profile counts through the app's own wiring, against the dev server.
nivra_add_test(test_profile_stats_wiring LABELS profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_stats_wiring.cpp)
