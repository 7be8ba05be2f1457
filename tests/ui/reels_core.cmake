# The reels' player pool over the fake engine: entries, paging, eviction, late and failed opens.
nivra_add_test(test_reel_pool UI LABELS reels-core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_pool.cpp)
# The first-frame covers: the cache with a fake preparer, and the real first frame of a clip.
nivra_add_test(test_reel_covers UI LABELS reels-core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_covers.cpp LIBS nivra_media DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/reels")
set_tests_properties(test_reel_covers PROPERTIES FIXTURES_REQUIRED sample_media)
# Three looping libmpv players across fifty page changes; the instance count back to 0 after.
nivra_add_test(test_reel_pool_libmpv UI LABELS reels-core SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_reel_pool_libmpv.cpp LIBS nivra_media)
set_tests_properties(test_reel_pool_libmpv PROPERTIES FIXTURES_REQUIRED sample_media)
# The allocator's pools stay bounded however many threads allocate (libmpv's threads), and the
# app gives freed memory back once the user settles on a tab or screen.
nivra_add_test(test_process_memory UI LABELS reels-core reliability performance SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_process_memory.cpp)
