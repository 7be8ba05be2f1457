nivra_add_test(test_preferences LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences.cpp)
nivra_add_test(test_json_read LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_json_read.cpp)
nivra_add_test(test_clock LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clock.cpp)
nivra_add_test(test_download_database LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_database.cpp)
