# The downloads screen in the running app against the dev server; writes its shots to
# shots/downloads/*.png (and shots/downloads/gl/*.png from the OpenGL run).
nivra_add_test(test_downloads_screen UI GL_TWIN COST 37 GL_COST 22 LABELS downloads-screen reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_downloads_screen.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/downloads")
