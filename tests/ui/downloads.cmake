nivra_add_test(test_download_location UI LABELS downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_location.cpp)
