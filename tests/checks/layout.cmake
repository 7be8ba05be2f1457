# Checks of the house: the include direction of src/, tests/, tools/ and bench/ (and the list
# of allowed screen pairs in README.md), and the QML types a feature's or the kit's QML uses.
add_executable(test_layout ${CMAKE_CURRENT_LIST_DIR}/test_layout.cpp ${CMAKE_CURRENT_LIST_DIR}/layer_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/layer_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/qml_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/qml_rules.h)
target_link_libraries(test_layout PRIVATE Qt6::Core Qt6::Test)
target_compile_definitions(test_layout PRIVATE NIVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_test(NAME test_layout COMMAND test_layout)
set_tests_properties(test_layout PROPERTIES LABELS "layout" TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The lean moc writes the same QML type data as moc with every include folder (tools/moc-lean).
if(NIVRA_LEAN_MOC)
  add_executable(test_moc_lean ${CMAKE_CURRENT_LIST_DIR}/test_moc_lean.cpp)
  target_link_libraries(test_moc_lean PRIVATE Qt6::Core Qt6::Test)
  target_compile_definitions(test_moc_lean PRIVATE
    NIVRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NIVRA_QT_MOC="$<TARGET_FILE:Qt6::moc>"
    NIVRA_UI_AUTOGEN_INFO="${CMAKE_BINARY_DIR}/src/CMakeFiles/nivra_ui_autogen.dir/AutogenInfo.json")
  add_dependencies(test_moc_lean nivra-moc-lean)
  add_test(NAME test_moc_lean COMMAND test_moc_lean)
  set_tests_properties(test_moc_lean PROPERTIES LABELS "layout" TIMEOUT 300 COST 3)
endif()
