# The comments section (record, tab, like, delete, composer) and the watch page with its season
# download, against the dev server.
nivra_add_test(test_comments_watch UI LABELS comments-watch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_comments_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
set_tests_properties(test_comments_watch PROPERTIES FIXTURES_REQUIRED sample_media)
