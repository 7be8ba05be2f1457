# The reel record: keys, fallbacks, flags, ids, the path rule, the title record, the edit overlay.
nivra_add_test(test_reel_record LABELS reels-core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_record.cpp)
