# Damaged, busy and unreachable files: what is set aside and what is left alone.
nivra_add_test(test_damaged_files LABELS foundation downloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_damaged_files.cpp)
