# The downloads screen's actions and offline playback, against the dev server and a real engine.
nivra_add_test(test_download_actions UI LABELS download-actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_actions.cpp)
set_tests_properties(test_download_actions PROPERTIES FIXTURES_REQUIRED sample_media)
# Offline playback from the downloads screen over real libmpv: engine downloads from the dev
# server, the resume question and its answers, the next downloaded episode. Writes its shot to
# shots/download_actions/.
nivra_add_test(test_download_playback_libmpv UI GL_TWIN LABELS download-actions SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_playback_libmpv.cpp LIBS nivra_media DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/download_actions")
set_tests_properties(test_download_playback_libmpv test_download_playback_libmpv_gl PROPERTIES FIXTURES_REQUIRED sample_media)
# The actions' dialogs, folder sheet and toasts raised by clicks in the running app; writes
# shots/download_actions/*.png (and shots/download_actions/gl/*.png from the OpenGL run).
nivra_add_test(test_download_action_shots UI GL_TWIN COST 15 GL_COST 17 LABELS download-actions reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_action_shots.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/download_actions")
