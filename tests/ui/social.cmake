# The social lists' screens against the dev server: the notification cards' own taps and the
# delete confirmation, the mark-all button, the slides' sheets, and pictures of every screen
# and state (shots/social/).
nivra_add_test(test_social_screens UI COST 18 LABELS social-lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_social_screens.cpp
               LIBS nivra_journey_support DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")

# What a desktop user expects of the social screens: every form's keys, the bars dimmed under a
# dialog, the liked playlists' back button, the settings' count in Persian digits; pictures of
# the dimmed bars in shots/desktop/.
nivra_add_test(test_desktop_expectations UI COST 30 LABELS social-faults reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_expectations.cpp
               DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots/desktop")
