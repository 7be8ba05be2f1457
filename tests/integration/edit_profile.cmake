# The profile form against the dev server: the username rule on a fake clock, the server sync,
# the bio limit, the save, the password and delete-account sheets, the avatar picker with a
# file-dialog double, and the crop editor's model and export.
nivra_add_test(test_edit_profile_state UI LABELS edit-profile social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_edit_profile_state.cpp)
