# The watch party's rooms against the dev server: the room API client on the wire, the provider's
# room lifecycle, and a host with two guests in one process over the real-time endpoint.
nivra_add_test(test_watch_party_api LABELS rooms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_api.cpp)
nivra_add_test(test_watch_party_rooms LABELS rooms SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_rooms.cpp)
nivra_add_test(test_watch_party_events LABELS rooms realtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_events.cpp)
# What members of one room meet when the host leaves, a guest forges control, the room ends under
# them or the lobby closes its rooms: several members on the dev server's endpoint.
nivra_add_test(test_party_faults LABELS party-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_party_faults.cpp)
# The room player refusing an episode switch, and the shell telling why a room ended.
nivra_add_test(test_party_faults_screens UI LABELS party-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_party_faults_screens.cpp)
