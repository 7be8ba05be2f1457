# Counts and ids from the server read exactly and stepped with saturation; meant to run under
# -DNIVRA_SANITIZE=undefined as well, where an overflow stops the test.
nivra_add_test(test_server_counts LABELS hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_server_counts.cpp)
