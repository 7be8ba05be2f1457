nivra_add_test(test_genre_country LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_genre_country.cpp)
nivra_add_test(test_movie LABELS api hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_movie.cpp)
nivra_add_test(test_api_envelope LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_envelope.cpp)
nivra_add_test(test_api_transport LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_transport.cpp)
# The failures the client really raises, their texts and their secrets.
nivra_add_test(test_api_errors LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_errors.cpp)
# The server settings and the media-path rule.
nivra_add_test(test_server_config LABELS api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_config.cpp)
# A search answer of many titles is read on a pool thread, not in a turn of the UI's loop.
nivra_add_test(test_search_answer_reading LABELS api search performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_answer_reading.cpp)
