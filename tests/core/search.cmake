nivra_add_test(test_smart_search LABELS search SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_smart_search.cpp)
