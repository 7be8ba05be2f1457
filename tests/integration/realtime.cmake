# The watch party's real-time channel and room backend: our client against the dev server's
# endpoint, the room actions over HTTP, and the protocol's own JavaScript client as a peer.
nivra_add_test(test_centrifugo_client LABELS realtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_centrifugo_client.cpp)
nivra_add_test(test_watch_party_backend LABELS realtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_watch_party_backend.cpp)
# Needs Node and the npm packages of tools/ (scripts/setup-deps.sh); skips with a message without them.
nivra_add_test(test_realtime_peer LABELS realtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_realtime_peer.cpp DEFINES NIVRA_TOOLS_DIR="${CMAKE_SOURCE_DIR}/tools")
# The endpoint against clients that misbehave on the wire: size caps, unmasked frames, sockets
# that never connect, and the frame log's bounds.
nivra_add_test(test_realtime_hardening LABELS realtime hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_realtime_hardening.cpp)
