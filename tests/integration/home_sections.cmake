nivra_add_test(test_genre_country_chips LABELS home-sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_genre_country_chips.cpp)
