#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>

namespace devserver {

QVariant sqlValue(const QVariant &v);

// A failed SQL statement; the API answers it with an error envelope instead of crashing.
class SqlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server's state in SQLite: one connection per server, a file or memory.
class Database
{
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] bool isOpen() const { return m_db.isOpen(); }
    [[nodiscard]] QSqlDatabase &handle() { return m_db; }

    // Runs one statement with positional `?` values; throws SqlError on failure.
    void exec(const QString &sql, const QVariantList &values = {});
    // Runs a statement and returns the last inserted row id.
    qint64 insert(const QString &sql, const QVariantList &values = {});
    // Rows as JSON objects (column name -> value; NULL -> null).
    QJsonArray rows(const QString &sql, const QVariantList &values = {});
    // The first row, or an empty object.
    QJsonObject row(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant value(const QString &sql, const QVariantList &values = {});
    qint64 count(const QString &sql, const QVariantList &values = {});
    // Number of rows the last exec() changed.
    [[nodiscard]] int changed() const { return m_changed; }

    void begin();
    void commit();

    void createSchema();
    [[nodiscard]] bool hasCatalogue();
    // Deletes the database file at `path` with its write-ahead log (no connection may be open).
    static void removeFiles(const QString &path);

private:
    QSqlDatabase m_db;
    QString m_connection;
    int m_changed = 0;
};

} // namespace devserver
