nivra_add_test(test_kit_devserver UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_devserver.cpp)
