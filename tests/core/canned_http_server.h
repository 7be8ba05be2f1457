#pragma once

// The server lives with the other test helpers; this name stays for the tests that still
// include it by its old path.
#include "../support/core/canned_http_server.h"
