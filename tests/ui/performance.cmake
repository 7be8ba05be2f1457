# What the app draws at rest. The verdict on a window without a GPU (Qt's software scene graph,
# or OpenGL over a software rasteriser), from the renderer's name and on live windows.
nivra_add_test(test_render_profile UI GL_TWIN LABELS performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_render_profile.cpp)
# The home tab at rest draws no frame between the slider's turns, through OpenGL (here a software
# rasteriser under Xvfb) and with the software scene graph; the pictogram field rests there.
nivra_add_test(test_home_at_rest XVFB COST 30 LABELS performance home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_at_rest.cpp)
nivra_add_test(test_home_at_rest_software UI COST 16 LABELS performance home SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_home_at_rest.cpp)
