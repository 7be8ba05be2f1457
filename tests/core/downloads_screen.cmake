nivra_add_test(test_downloads_grouping LABELS downloads-screen SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_downloads_grouping.cpp)
