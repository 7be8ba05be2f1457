# What the shell draws under its tab pages (not its background under a page that covers it).
nivra_add_test(test_shell_background UI LABELS performance shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shell_background.cpp)
