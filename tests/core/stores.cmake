nivra_add_test(test_watch_stores LABELS stores SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_stores.cpp)
nivra_add_test(test_offline_watch LABELS stores SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_offline_watch.cpp)
nivra_add_test(test_cw_hidden_backdrop LABELS stores SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cw_hidden_backdrop.cpp)
nivra_add_test(test_small_stores LABELS stores SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_small_stores.cpp)
