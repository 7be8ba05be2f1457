# How the social lists read the server's maps: notification cards and their type table, the
# links' targets, own comments with their ages and ratings, follow requests and slides.
nivra_add_test(test_social_rows LABELS social-lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_social_rows.cpp)
