#pragma once

#include <QString>
#include <QStringList>

// The include direction of the repository.
//
// src/:
//   foundation <- data <- features/*/{data,domain} <- services <- platform <- presentation
//   <- features/*/presentation <- runtime <- app
// Among the features, a feature's data and domain layers see only their own feature, and its
// screens see no other feature's code at all (screens, domain or data), except the pairs that
// README.md lists with their reasons. presentation/ (the kit, theme, navigation, shell and media)
// and platform/ see no feature: what they share with the features lies in data/. The media
// module's own files (presentation/media/mpv/, a library loaded at run time) are included by
// nothing else of src/. Nothing includes app/, and src/ includes nothing of tests/, tools/ or
// bench/.
//
// Around src/: tools/devserver stands in for another program and includes nothing of src/;
// tools/shot, tests/ and bench/ include any layer but app/; tests and benches also include the
// dev server's public headers (tools/devserver/src/), and benches the tests' helpers.
//
// Quoted and angle-bracket includes count alike: an include is ours when it names a file of the
// tree, whichever form it takes.
namespace LayerRules {

struct Violation
{
    QString file; // relative to the repository root
    int line = 0;
    QString include;
    bool angled = false; // written as #include <...>
    QString reason;

    [[nodiscard]] QString toString() const;
};

// Reads every .h and .cpp below src/, tests/, tools/ and bench/ of `repoRoot`, and the list of
// allowed screen pairs in its README.md, and returns the includes that go against the direction,
// the quoted includes that name no file of the tree, the includes that reach a file of the tree
// only through a folder's include path (a bare name hides the direction), and the list entries
// that cannot be read.
QList<Violation> check(const QString &repoRoot);

} // namespace LayerRules
