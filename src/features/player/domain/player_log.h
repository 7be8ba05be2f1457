#pragma once

#include <QLoggingCategory>

// The title player's log lines, from its screen and from the GUI-free pieces it is built of.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
