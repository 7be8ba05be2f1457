# The hero slider's state and the slider in the home tab; writes the shot of the tab's top to
# shots/hero/home-top.png (and shots/hero/gl/home-top.png from the OpenGL run).
nivra_add_test(test_hero_slider_ui UI GL_TWIN COST 15 LABELS hero performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hero_slider_ui.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/hero")
