/*
 * Builds JsonError messages from a reason and a path that grows outward as the error passes up
 * through each enclosing record and list. Each step returns a new error and rebuilds the cached
 * UTF-8 text, because what() hands out a pointer into it.
 */
#include "Support/JsonError.h"

namespace qh {

JsonError::JsonError(QString reason)
    : m_reason(std::move(reason))
    , m_utf8(m_reason.toUtf8())
{
}

QString JsonError::message() const
{
    if (m_path.isEmpty())
        return m_reason;
    return m_path + QLatin1String(": ") + m_reason;
}

JsonError JsonError::inKey(const QString& key) const
{
    QString path = key;
    // No dot goes before an index: inKey("doors") on "[0].label" gives "doors[0].label".
    if (!m_path.isEmpty() && !m_path.startsWith(QLatin1Char('[')))
        path += QLatin1Char('.');
    return withPath(path + m_path);
}

JsonError JsonError::atIndex(qsizetype index) const
{
    QString path = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (!m_path.isEmpty() && !m_path.startsWith(QLatin1Char('[')))
        path += QLatin1Char('.');
    return withPath(path + m_path);
}

JsonError JsonError::withPath(QString path) const
{
    JsonError error;
    error.m_reason = m_reason;
    error.m_path = std::move(path);
    error.m_utf8 = error.message().toUtf8();
    return error;
}

} // namespace qh
