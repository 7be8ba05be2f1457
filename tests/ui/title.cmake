# The title page's state and QML against the dev server.
nivra_add_test(test_title_page UI LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_title_page.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
# The link picker against the dev server; its download case needs the sample clips.
nivra_add_test(test_link_picker UI LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_link_picker.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h)
set_tests_properties(test_link_picker PROPERTIES FIXTURES_REQUIRED sample_media)
# The acceptance pictures of the page and the link picker (shots/title/*.png), offscreen and
# through OpenGL under Xvfb.
nivra_add_test(test_title_shots UI GL_TWIN LABELS title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_title_shots.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# The stacked header at every narrow width: the summary as tall as its lines and above the
# watch and download buttons (the picture at 420 px in shots/newcomer/).
nivra_add_test(test_title_header_narrow UI LABELS newcomer title SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_title_header_narrow.cpp ${CMAKE_CURRENT_LIST_DIR}/title_rig.h DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# Lines that hold a Latin name (a title, a user, an actor, an episode) across the screens of the
# running app: each still reads right to left with the name whole (the link picker's picture in
# shots/newcomer/).
nivra_add_test(test_names_in_persian_lines UI COST 15 LABELS newcomer title social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_names_in_persian_lines.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
