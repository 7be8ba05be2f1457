# What the app leaves when it is killed mid-work: a reel upload, a playlist save, a profile edit
# and the watch party's room list, each killed with SIGKILL at random moments 20 times in a
# child process against the dev server held by the test, then started again and checked.
nivra_add_test(test_crash_leftovers UI LABELS reliability COST 150 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crash_leftovers.cpp)
set_tests_properties(test_crash_leftovers PROPERTIES TIMEOUT 900)
# The real-time client and the watch party provider going away in the middle of a connection:
# no coroutine is left waiting on them.
nivra_add_test(test_realtime_teardown LABELS reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_realtime_teardown.cpp)
