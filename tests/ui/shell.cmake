nivra_add_test(test_shell_navigation UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shell_navigation.cpp)
nivra_add_test(test_shell_back UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shell_back.cpp)
nivra_add_test(test_shell UI LABELS shell SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shell.cpp)

# nivra-shot renders the signed-in shell in its desktop and its narrow layout.
add_test(NAME shot_shell_desktop
  COMMAND nivra-shot --over MainApp --out ${CMAKE_BINARY_DIR}/shots/shell-desktop.png --size 1280x800 --wait 400)
add_test(NAME shot_shell_narrow
  COMMAND nivra-shot --over MainApp --out ${CMAKE_BINARY_DIR}/shots/shell-narrow.png --size 700x900 --wait 400)
set_tests_properties(shot_shell_desktop shot_shell_narrow PROPERTIES LABELS shell TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
# The graphical effects' shader cache drops entries a killed run left broken (OpenGL under Xvfb).
nivra_add_test(test_shader_cache XVFB LABELS shell newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_shader_cache.cpp)
