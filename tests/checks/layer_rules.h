#pragma once

#include <QString>
#include <QStringList>

// The include direction of src/:
//   foundation <- data <- features/*/{data,domain} <- services <- platform <- presentation
//   <- features/*/presentation <- app
// A feature's data and domain layers see only their own feature among the features; a feature's
// screens see their own feature's screens but not another feature's. Nothing includes app/.
namespace LayerRules {

struct Violation
{
    QString file; // relative to the scanned root
    int line = 0;
    QString include;
    QString reason;

    [[nodiscard]] QString toString() const;
};

// Reads every .h and .cpp below `srcRoot` and returns the includes that go against the
// direction, and the quoted includes that name no file of the tree (a bare name that only the
// build's include path finds would hide the direction).
QList<Violation> check(const QString &srcRoot);

} // namespace LayerRules
