nivra_add_test(test_kit_rules UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_rules.cpp)
nivra_add_test(test_kit_images UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_images.cpp LIBS Qt6::HttpServer)
nivra_add_test(test_kit_components UI LABELS kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kit_components.cpp)

# The kit gallery: every component and skeleton side by side, written to shots/kit-gallery.png.
add_test(NAME shot_kit_gallery
  COMMAND nivra-shot --component KitGallery --out ${CMAKE_BINARY_DIR}/shots/kit-gallery.png --wait 600)
set_tests_properties(shot_kit_gallery PROPERTIES LABELS kit TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
