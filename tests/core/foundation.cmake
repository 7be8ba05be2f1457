nivra_add_test(test_preferences LABELS foundation hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preferences.cpp)
nivra_add_test(test_json_read LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_json_read.cpp)
nivra_add_test(test_clock LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_clock.cpp)
nivra_add_test(test_download_database LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_download_database.cpp)
nivra_add_test(test_list_model LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_list_model.cpp)
nivra_add_test(test_secret_redaction LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_secret_redaction.cpp)
# The reading direction of Persian text that holds names in any script: the first strong letter,
# sentences with names, paragraphs of server text and the marks of subtitle lines.
nivra_add_test(test_text_direction LABELS newcomer foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_direction.cpp)
nivra_add_test(test_load_generation LABELS foundation own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_load_generation.cpp)
nivra_add_test(test_signal_wait LABELS foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signal_wait.cpp)
# What the app's own file dialog lists: filters, order, hidden entries, the folder it opens in.
nivra_add_test(test_file_listing LABELS foundation social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_listing.cpp)
