# The actor page, directory and favourites states against the dev server.
nivra_add_test(test_actor_screens UI LABELS actors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actor_screens.cpp ${CMAKE_CURRENT_LIST_DIR}/actor_rig.h)
# The acceptance pictures of the three screens (shots/actors/*.png), offscreen and through
# OpenGL under Xvfb.
nivra_add_test(test_actor_shots UI GL_TWIN LABELS actors SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_actor_shots.cpp ${CMAKE_CURRENT_LIST_DIR}/actor_rig.h DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
