nivra_add_test(test_deep_links LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_deep_links.cpp)
