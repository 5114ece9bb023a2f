#pragma once

#include "Model/CardKind.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qh {

// A card as far as a streamed reply has produced it: what a pending slot shows while the
// model writes. Members appear only once the reply holds a finished string for them.
struct PartialCard {
    std::optional<CardKind> kind;
    // Tidied; absent while it tidies to nothing.
    std::optional<QString> title;
    // With its white space collapsed.
    std::optional<QString> body;
    std::optional<QString> kicker;
    // Labels of the doors whose "label" is a string and whose "op" key has been written.
    QList<QString> doors;

    bool isEmpty() const { return !title.has_value(); }
    bool operator==(const PartialCard&) const = default;

    // The cards of a completed reply object; empty unless "cards" is a list of objects.
    static QList<PartialCard> listFrom(const QJsonObject& reply);

    // The members as they are shown, from the reply's strings.
    static std::optional<CardKind> kindFrom(const QString& type);
    static std::optional<QString> titleFrom(const QString& title);
    static QString bodyFrom(const QString& body);
    static QString doorFrom(const QString& label);
};

} // namespace qh
