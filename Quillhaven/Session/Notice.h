#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

// A passing message of the session with at most one button. Notices have no equality:
// every new one is news, even with the same words.
struct Notice {
    QUuid id = QUuid::createUuid();
    QString text;
    std::optional<QString> actionTitle; // "Undo", "Show", "Retry" …
    std::function<void()> action;
};

} // namespace qh
