#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the app's own file dialog lists: the folders and the files of one folder that a name
// filter lets through, in the order a reader expects, without the GUI.
namespace FileListing {

struct Entry
{
    QString name;
    QString path;
    bool isDir = false;
    qint64 size = 0;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// The patterns of a name filter in Qt's form: "تصاویر (*.png *.jpg)" gives {"*.png", "*.jpg"};
// a filter without patterns in brackets lets everything through ({"*"}).
QStringList patternsOf(const QString &nameFilter);
// The label of a name filter: the text before its patterns ("تصاویر").
QString labelOf(const QString &nameFilter);
// Whether `fileName` matches one of `patterns` (wildcards, letter case ignored).
bool matches(const QString &fileName, const QStringList &patterns);

// The sub-folders of `folder` and the files that match `patterns`: folders first, then files,
// each by name (natural order: "clip 2" before "clip 10", letter case ignored). Hidden entries
// are left out. A folder that cannot be read gives nothing.
QList<Entry> list(const QString &folder, const QStringList &patterns);

// Where the dialog opens for `patterns`: the videos folder when they ask for videos only, the
// pictures folder when they ask for pictures only, else home; a named folder that does not
// exist gives home.
QString startFolder(const QStringList &patterns, const QString &pictures, const QString &videos, const QString &home);

} // namespace FileListing
