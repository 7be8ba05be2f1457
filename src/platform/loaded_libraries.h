#pragma once

#include <QStringList>

// The shared libraries mapped into this process right now, as file paths. Each system has its
// own half (loaded_libraries_linux.cpp, loaded_libraries_win.cpp); an empty list means the
// system does not say. For checks of what start-up loads, never for behaviour.
namespace LoadedLibraries {
QStringList paths();
} // namespace LoadedLibraries
