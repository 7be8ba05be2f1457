# The sample clips for every test that plays or downloads media: made once, quick afterwards.
add_test(NAME sample_media
  COMMAND ${CMAKE_COMMAND} -E env NIVRA_MEDIA_DIR=${NIVRA_MEDIA_DIR} ${CMAKE_SOURCE_DIR}/scripts/make-sample-media.sh)
set_tests_properties(sample_media PROPERTIES FIXTURES_SETUP sample_media LABELS "devserver" TIMEOUT 600)

nivra_add_test(test_devserver COST 12 LABELS devserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devserver.cpp)
set_tests_properties(test_devserver PROPERTIES FIXTURES_REQUIRED sample_media)

# The real executable with a real player: mpv opens a clip in the middle and seeks during playback.
add_test(NAME devserver_mpv COMMAND ${CMAKE_CURRENT_LIST_DIR}/devserver_mpv.sh $<TARGET_FILE:nivra-devserver> ${NIVRA_MEDIA_DIR})
set_tests_properties(devserver_mpv PROPERTIES LABELS devserver TIMEOUT 120 COST 12 FIXTURES_REQUIRED sample_media
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")

# Malformed request lines and search texts with a NUL.
nivra_add_test(test_devserver_hardening LABELS devserver hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_devserver_hardening.cpp)
