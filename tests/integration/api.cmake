nivra_add_test(test_api_server COST 14 LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_server.cpp)
nivra_add_test(test_actor_photos LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actor_photos.cpp)
nivra_add_test(test_movie_reader LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_movie_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/movie_reference_reader.h)
