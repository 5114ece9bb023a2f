#pragma once

#include "Store/StoreError.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qh {

inline void PrintTo(const StoreError& error, std::ostream* out)
{
    *out << error.description().toStdString();
}

} // namespace qh

#include "Store/SQLiteDB.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>

namespace qh::storetest {

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<QDateTime> now
        = std::make_shared<QDateTime>(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));

    std::function<QDateTime()> function() const
    {
        return [now = now] { return *now; };
    }
    void advance(qint64 seconds) const { *now = now->addSecs(seconds); }
};

// Runs SQL on its own connection to the file, for setting up and inspecting libraries
// behind the store's back.
inline void execOn(const QString& path, const char* sql)
{
    auto db = SQLiteDB::open(path);
    ASSERT_TRUE(db) << db.error().description().toStdString();
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << done.error().description().toStdString();
}

// The first column of every row of a query, as text ("NULL" for NULL).
inline QStringList columnOn(const QString& path, const char* sql)
{
    QStringList values;
    auto db = SQLiteDB::open(path);
    if (!db)
        return { db.error().description() };
    auto statement = db->prepare(sql);
    if (!statement)
        return { statement.error().description() };
    statement->bind({});
    while (statement->step() == SQLiteDB::Statement::Row)
        values << statement->text(0).value_or(QStringLiteral("NULL"));
    return values;
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace qh::storetest
