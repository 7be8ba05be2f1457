nivra_add_test(test_settings_server UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_server.cpp)
