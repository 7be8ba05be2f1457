# Checks of the house: qmllint over every QML file of the module Nivra. The test builds the
# lint target qt_add_qml_module made for the module, so it lints with the module's own import
# path and resources; any warning fails it. The few warnings turned off, each with its reason,
# are in src/.qmllint.ini.
add_test(NAME test_qmllint
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target nivra_ui_qmllint)
set_tests_properties(test_qmllint PROPERTIES LABELS "layout" TIMEOUT 300)
