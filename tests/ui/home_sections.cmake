# The home tab's lucky draw, today's picks and chips: their state objects and painters, and
# the sections in the page against the dev server (shots in shots/home-sections/*.png, the
# OpenGL run's in shots/home-sections/gl/).
nivra_add_test(test_home_section_views UI GL_TWIN LABELS home-sections performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_section_views.cpp)
nivra_add_test(test_home_section_shots UI GL_TWIN LABELS home-sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_section_shots.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
