# The comments section (record, tab, like, delete, composer) and the watch page with its season
# download, against the dev server.
nivra_add_test(test_comments_watch UI LABELS comments-watch hardening social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_comments_watch.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
set_tests_properties(test_comments_watch PROPERTIES FIXTURES_REQUIRED sample_media)
# The acceptance pictures of the comments section and the watch page (shots/comments_watch/*.png),
# offscreen and through OpenGL under Xvfb.
nivra_add_test(test_comments_watch_shots UI GL_TWIN COST 16 GL_COST 21 LABELS comments-watch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_comments_watch_shots.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# The kit's rounded box (the comment cards' boxes) against Qt's Rectangle, on the software scene
# graph and through OpenGL under Xvfb.
nivra_add_test(test_rounded_box UI GL_TWIN LABELS comments-watch kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rounded_box.cpp)
# The season download's link requests run side by side (a delaying dev server).
nivra_add_test(test_season_links_together UI LABELS comments-watch newcomer social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_season_links_together.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
