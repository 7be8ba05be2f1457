# The social lists' state objects against the dev server: notifications (cache, marking read,
# taps and their links, deletes, the encoding fault and its workaround, overlapping loads),
# own comments, follow requests and the slides.
nivra_add_test(test_social_lists UI COST 10 LABELS social-lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_social_lists.cpp)
