nivra_add_test(test_api_server LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_server.cpp)
nivra_add_test(test_actor_photos LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actor_photos.cpp)
