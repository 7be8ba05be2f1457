# The search screen in the running app against the dev server: Escape on tab 4, the back
# button of "/search", and the shots of its states at 1280 and 900 px (shots/search/*.png,
# and shots/search/gl/*.png from the OpenGL run).
nivra_add_test(test_search_screen UI GL_TWIN COST 16 GL_COST 25 LABELS search-tab SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_search_screen.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/search")
