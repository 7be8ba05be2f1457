nivra_add_test(test_download_rules LABELS downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_rules.cpp)
nivra_add_test(test_download_schema LABELS downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_schema.cpp)
nivra_add_test(test_download_engine LABELS downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_engine.cpp)
nivra_add_test(test_download_transfer LABELS downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_transfer.cpp)
