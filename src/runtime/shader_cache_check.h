#pragma once

#include <QString>

// Qt's graphical effects bake their shaders on first use into the user's cache folder and trust
// any file they find there afterwards: the file is created before the shader is baked into it,
// so a run that ends (or fails to bake) at that moment leaves an empty or cut entry, and every
// later start fails to load that effect ("Failed to deserialize QShader"). The app removes such
// entries before the first effect is made, so they are baked again.
namespace ShaderCacheCheck {

// Whether `bytes` can be a baked shader: a compressed stream that opens to a versioned record.
[[nodiscard]] bool isReadableEntry(const QByteArray &bytes);

// Removes every unreadable entry of the effects' shader caches under `cacheRoot` (the folders
// "_qt_QGfxShaderBuilder_<Qt version>"); returns how many went.
int dropBrokenEntries(const QString &cacheRoot);

} // namespace ShaderCacheCheck
