nivra_add_test(test_homedata_devserver LABELS homedata SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_homedata_devserver.cpp)
