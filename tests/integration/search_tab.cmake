# The search tab's state against the dev server, on a fake clock.
nivra_add_test(test_search_tab UI LABELS search-tab SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_tab.cpp)
nivra_add_test(test_search_tab_turns UI LABELS search-tab performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_tab_turns.cpp)
