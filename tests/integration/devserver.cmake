# The sample clips for every test that plays or downloads media: made once, quick afterwards.
add_test(NAME sample_media
  COMMAND ${CMAKE_COMMAND} -E env NIVRA_MEDIA_DIR=${NIVRA_MEDIA_DIR} ${CMAKE_SOURCE_DIR}/scripts/make-sample-media.sh)
set_tests_properties(sample_media PROPERTIES FIXTURES_SETUP sample_media LABELS "devserver" TIMEOUT 600)
