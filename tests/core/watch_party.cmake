# The watch party's records and this device's list of rooms.
nivra_add_test(test_watch_party_records LABELS rooms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_records.cpp)
nivra_add_test(test_local_rooms_store LABELS rooms stores SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_local_rooms_store.cpp)
