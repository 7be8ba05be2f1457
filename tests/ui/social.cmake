# The social lists' screens against the dev server: the notification cards' own taps and the
# delete confirmation, the mark-all button, the slides' sheets, and pictures of every screen
# and state (shots/social/).
nivra_add_test(test_social_screens UI COST 18 LABELS social-lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_social_screens.cpp
               LIBS nivra_journey_support DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
