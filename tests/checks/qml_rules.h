#pragma once

#include "layer_rules.h"

// Which QML types a feature's QML may use.
//
// Every QML file is in the one module Nivra, so QML itself would let any file use any type. The
// layers hold anyway: a feature's QML (src/features/<f>/) uses its own types, the design kit's
// (src/presentation/kit/) and the shared presentation's (theme, navigation, shell, media); the
// kit's QML uses the kit's and the shared presentation's. A type belongs to the folder of its
// .qml file, or of the header that registers it (QML_ELEMENT, QML_NAMED_ELEMENT).
//
// A use is a type's name written in code: an object declaration, a property's or a parameter's
// type, an `as` cast, a singleton, an attached property or an enum's head (`Theme.primary`).
// Comments, strings and names after a dot are not uses.
namespace QmlRules {

// Reads every .qml and .h below src/ of `repoRoot` and returns the uses of a type that the
// using file's folder may not use (in LayerRules::Violation, with `include` left empty).
QList<LayerRules::Violation> check(const QString &repoRoot);

} // namespace QmlRules
