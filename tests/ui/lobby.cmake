# The rooms lobby, the create-room screen and its sheets: their state objects against the dev
# server, and the screens reached by clicks in the running app, with pictures.
nivra_add_test(test_lobby_state UI COST 12 LABELS lobby SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lobby_state.cpp)
nivra_add_test(test_create_room_state UI COST 16 LABELS lobby SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_create_room_state.cpp)
nivra_add_test(test_lobby_screens UI COST 12 LABELS lobby SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lobby_screens.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# The lobby's rooms that ended or that the user may only leave (closing all, continuing, closed
# rooms not shown as active).
nivra_add_test(test_party_faults_lobby UI COST 12 LABELS party-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_party_faults_lobby.cpp)
