# The kit's shadows in the scene graph: textures shared per kind of shadow and window.
nivra_add_test(test_kit_shadow_textures UI LABELS "home;kit" SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_shadow_textures.cpp)
