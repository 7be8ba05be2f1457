nivra_add_test(test_kit_rules UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_rules.cpp)
nivra_add_test(test_kit_images UI LABELS kit reliability social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_images.cpp LIBS Qt6::HttpServer)
nivra_add_test(test_kit_components UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_components.cpp)

# The kit gallery: every component and skeleton side by side, written to shots/kit-gallery.png.
add_test(NAME shot_kit_gallery
  COMMAND nivra-shot --component KitGallery --out ${CMAKE_BINARY_DIR}/shots/kit-gallery.png --wait 1500)
set_tests_properties(shot_kit_gallery PROPERTIES LABELS kit TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
nivra_add_test(test_kit_effects UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_effects.cpp)
nivra_add_test(test_kit_frost_gl XVFB LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_frost_gl.cpp)

# The same gallery through the OpenGL scene graph (Mesa's software rasteriser under Xvfb), where
# the shader-effect frost of the top-bar buttons renders too.
if(XVFB_RUN)
  add_test(NAME shot_kit_gallery_gl
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:nivra-shot> --component KitGallery
            --out ${CMAKE_BINARY_DIR}/shots/kit-gallery-gl.png --wait 2500)
  set_tests_properties(shot_kit_gallery_gl PROPERTIES LABELS kit TIMEOUT 180
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8")
endif()
nivra_add_test(test_ambient_decor UI LABELS home-sections kit reliability SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ambient_decor.cpp)
nivra_add_test(test_continuous_glass UI LABELS comments-watch kit newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_continuous_glass.cpp LIBS Qt6::HttpServer)
nivra_add_test(test_poster_glow_ring UI GL_TWIN LABELS home home-sections kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_poster_glow_ring.cpp LIBS Qt6::HttpServer)
nivra_add_test(test_poster_aura UI LABELS hero kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_poster_aura.cpp)

# The kit's still picture of an item: software, OpenGL, and OpenGL at twice the pixel ratio.
nivra_add_test(test_item_snapshot UI GL_TWIN LABELS "home;kit" SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_item_snapshot.cpp)
nivra_add_gl_run(test_item_snapshot_hidpi test_item_snapshot LABELS home kit ENV "NIVRA_TEST_SCALE=2")

# The wheel and trackpad on a horizontal row (RowScroll): directions, the page's scrolls, the ends.
nivra_add_test(test_row_scroll UI LABELS kit newcomer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_row_scroll.cpp)
