#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// What a streamed "cards" reply has produced of one card so far, before the text tools
// tidy it: each member present only when the reply holds a finished string for it.
struct PartialCardFields {
    std::optional<QString> type;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> kicker;
    // Labels of the doors whose "label" is a string and whose "op" key has been written.
    QList<QString> doorLabels;

    bool operator==(const PartialCardFields&) const = default;

    // The cards of a completed reply object; empty unless "cards" is a list of objects.
    static QList<PartialCardFields> listFrom(const QJsonObject& reply);
};

} // namespace qh
