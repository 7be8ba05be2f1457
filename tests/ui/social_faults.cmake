# Overlays, sheets and dialogs in the running app take every press over them; the crop editor's
# wheel; the message bar's side and colour.
nivra_add_test(test_overlays_take_input UI COST 30 LABELS social-faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_overlays_take_input.cpp)
