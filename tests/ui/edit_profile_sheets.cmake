# The profile form's password and delete-account sheets opened in the form: whole and on screen.
nivra_add_test(test_edit_profile_sheets UI LABELS edit-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_edit_profile_sheets.cpp)
