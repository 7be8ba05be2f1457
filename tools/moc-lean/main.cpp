// moc as AUTOMOC runs it for the libraries, tools and benchmarks, minus the include folders.
//
// Handed a target's include folders, moc preprocesses every header a class header includes, Qt's
// Quick and QML headers above all: one to three seconds a header, against a twentieth of that
// for the header alone, and a cold build ran it for a few hundred headers before the first
// source of a library could compile. What moc needs beyond the header is a handful of macros:
// the compiler's own (AUTOMOC's predefined-macros file, still passed), Qt's Q_OS_* and the QML
// registration macros (QML_ELEMENT and its kin expand to class infos, which the QML type
// registrations are built from), and the one interface our classes declare with Q_INTERFACES.
// Those headers are named on the command line (NIVRA_MOC_LEAN_INCLUDES, from CMake); an
// #include "..." beside the header is still read, as moc finds it without a folder.
//
// The output differs from a full run only where moc would have registered a property's or
// argument's type by name because it saw the type's declaration in an included header; Qt 6
// takes those types from the meta-object's own type table. The QML type data moc writes
// (--output-json) is the same; tests/layout/test_moc_lean.cpp compares both on the headers that
// use each of those macros.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace {

// A response file: one argument a line (what CMake writes when a command line grows long).
QStringList readResponseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "nivra-moc-lean: cannot read %s\n", qPrintable(path));
        return {};
    }
    QStringList args;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString arg = QString::fromUtf8(line).trimmed();
        if (!arg.isEmpty()) {
            args << arg;
        }
    }
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList given = app.arguments().mid(1);

    QStringList args;
    // Only the include folders go: each as "-I<dir>" or "-I <dir>" (frameworks: "-F").
    for (int i = 0; i < given.size(); ++i) {
        const QString& arg = given.at(i);
        if (arg.startsWith(QLatin1Char('@'))) {
            given.append(readResponseFile(arg.mid(1)));
            continue;
        }
        if (arg == QLatin1String("-I") || arg == QLatin1String("-F")) {
            ++i;
            continue;
        }
        if (arg.startsWith(QLatin1String("-I")) || arg.startsWith(QLatin1String("-F"))) {
            continue;
        }
        args << arg;
    }
    // After AUTOMOC's predefined-macros file, which Qt's Q_OS_* tests read. QGLOBAL_H lets
    // qsystemdetection.h be read on its own.
    args << QStringLiteral("-DQGLOBAL_H")
         << QString::fromUtf8(NIVRA_MOC_LEAN_INCLUDES).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QProcess moc;
    moc.setProcessChannelMode(QProcess::ForwardedChannels);
    moc.start(QString::fromUtf8(NIVRA_MOC_EXECUTABLE), args);
    if (!moc.waitForFinished(-1) || moc.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "nivra-moc-lean: moc (%s) did not run to its end\n", NIVRA_MOC_EXECUTABLE);
        return 1;
    }
    return moc.exitCode();
}
