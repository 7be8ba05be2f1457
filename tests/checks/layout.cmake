# Checks of the house: the include direction of src/, tests/, tools/ and bench/ (and the list
# of allowed screen pairs in README.md).
add_executable(test_layout ${CMAKE_CURRENT_LIST_DIR}/test_layout.cpp ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/layer_rules.h)
target_link_libraries(test_layout PRIVATE Qt6::Core Qt6::Test)
target_compile_definitions(test_layout PRIVATE NIVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME test_layout COMMAND test_layout)
set_tests_properties(test_layout PROPERTIES LABELS "layout" TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
