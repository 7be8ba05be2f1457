# The own profile's title request form against the dev server: the fields it sends, a blank
# title, refusals, a double tap and a sheet closed while its request runs.
nivra_add_test(test_request_form UI LABELS own-profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_request_form.cpp DEFINES NIVRA_SHOTS_DIR="${CMAKE_BINARY_DIR}/shots")
# Writes the filled form's picture to shots/request-form-filled.png.
