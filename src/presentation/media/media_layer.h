#pragma once

#include <QString>

// Process-wide set-up of the media layer over libmpv. Call once after the application
// object exists and before any player is created.
namespace MediaLayer {
// Puts LC_NUMERIC back to "C" (libmpv refuses to start under a locale with another decimal
// separator, which QGuiApplication installs from the environment) and checks that libmpv can
// create a player. Returns false, with `error` set, when it cannot.
bool initialize(QString *error = nullptr);
// Asks Qt Quick for the OpenGL scene graph, which the video item draws with, unless the
// platform has no OpenGL (offscreen, minimal) or a backend was chosen through
// QT_QUICK_BACKEND. Call after the application object exists and before any window.
void selectGraphicsApi();
// libmpv's client API version as "major.minor".
QString clientApiVersion();
} // namespace MediaLayer
