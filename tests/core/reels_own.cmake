# A reel's upload streamed from disk: a 200 MB video sent without being held in memory, and
# short injected time limits ending in the upload's own failure.
nivra_add_test(test_reel_upload_stream COST 10 LABELS reels-own SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_upload_stream.cpp)
