# The home feed's continue-watching items, their feed and the staged building of its sections
# (the tab's life cycle is shared with the own profile: session.cmake).
nivra_add_test(test_home_cw_items LABELS home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_cw_items.cpp)
nivra_add_test(test_home_feed LABELS home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_feed.cpp)
nivra_add_test(test_staged_build LABELS home layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_staged_build.cpp)
