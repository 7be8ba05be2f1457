nivra_add_test(test_settings_screen UI COST 15 LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_screen.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# Writes the page's shots (desktop and narrow) to shots/settings*.png.
# The settings group's hairlines under the OpenGL scene graph (skips without Xvfb).
nivra_add_test(test_settings_gl XVFB LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_gl.cpp)
# Sign-out timed from the confirmation to the login screen, with the server answering and not.
nivra_add_test(test_sign_out_time UI COST 11 LABELS shell newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_sign_out_time.cpp
  LIBS nivra_journey_support)
