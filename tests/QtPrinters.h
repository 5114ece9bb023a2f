/*
 * Overloads of GoogleTest's PrintTo hook for Qt value types. GoogleTest calls a matching PrintTo
 * when it shows a failed assertion's operands, so these values appear as text rather than as raw
 * bytes.
 */
#pragma once

// Lets GoogleTest print Qt values readably in failure messages. Included into every
// test source by the build.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <ostream>

// The quotes keep an empty string or leading and trailing spaces visible. toStdString gives the
// text as UTF-8.
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}
// Prints the bare hexadecimal form, without braces.
inline void PrintTo(const QUuid& value, std::ostream* out)
{
    *out << value.toString(QUuid::WithoutBraces).toStdString();
}
// Includes milliseconds, so two times that differ only below a second still print differently.
inline void PrintTo(const QDateTime& value, std::ostream* out)
{
    *out << value.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QPointF& value, std::ostream* out)
{
    *out << '(' << value.x() << ", " << value.y() << ')';
}
inline void PrintTo(const QSizeF& value, std::ostream* out)
{
    *out << value.width() << " x " << value.height();
}
// Prints the position and then the size, in the same forms as the QPointF and QSizeF printers
// above.
inline void PrintTo(const QRectF& value, std::ostream* out)
{
    *out << '(' << value.x() << ", " << value.y() << ", " << value.width() << " x " << value.height() << ')';
}
