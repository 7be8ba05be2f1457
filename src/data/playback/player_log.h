#pragma once

#include <QLoggingCategory>

// The players' log lines, from their screens, their shared playback and controls, and the
// GUI-free pieces they are built of.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
