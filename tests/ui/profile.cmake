# The own profile screen: header, tiles, tabs, the request sheet from its tile, and pictures.
nivra_add_test(test_own_profile_screen UI GL_TWIN COST 16 GL_COST 38 LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_own_profile_screen.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# The own profile's friend search and follow-list sheets.
nivra_add_test(test_profile_friends UI COST 14 LABELS profile-cw SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_profile_friends.cpp)
# Another user's public profile against the dev server: loading, following, the watched tab,
# the remembered tab, the menu, the follow lists and the avatar viewer.
nivra_add_test(test_public_profile_screen UI COST 22 LABELS public-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_public_profile_screen.cpp)
