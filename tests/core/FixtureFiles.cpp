/*
 * Reads fixture files from the QH_FIXTURES_DIR folder, whole, as bytes or UTF-8 text.
 */
#include "core/FixtureFiles.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qh::test {

QByteArray fixtureBytes(const QString& path)
{
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/") + path);
    // A failed open records a failed expectation, and the function then returns empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString fixtureText(const QString& path)
{
    return QString::fromUtf8(fixtureBytes(path));
}

} // namespace qh::test
