# Every list model of the screens under QAbstractItemModelTester, fed from the dev server.
nivra_add_test(test_list_models UI LABELS models layout social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_list_models.cpp)
