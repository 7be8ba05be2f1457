# The rules of the rooms lobby, the create-room screen and its sheets, without a server.
nivra_add_test(test_lobby_rules LABELS lobby SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lobby_rules.cpp)
