# When the tabs that show continue watching (the home tab and the own profile) refresh it.
nivra_add_test(test_tab_life_cycle LABELS home own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tab_life_cycle.cpp)
