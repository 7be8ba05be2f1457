nivra_add_test(test_screen_context UI LABELS layout SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_screen_context.cpp)
