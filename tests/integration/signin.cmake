nivra_add_test(test_signin_server UI LABELS signin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signin_server.cpp LIBS Qt6::HttpServer)
