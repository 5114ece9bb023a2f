#pragma once

#include "Dealing/SourceRef.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// The replies as decoded before cleaning: keys matched exactly, unknown keys ignored,
// optional members may be missing or null, and any value of the wrong type fails the
// whole reply. Doors alone are read tolerantly (see JsonCodec<RawDoor>).

struct RawDoor {
    QString label;
    std::optional<QString> op;

    bool operator==(const RawDoor&) const = default;
};

struct RawCard {
    std::optional<QString> type;
    QString title;
    std::optional<QString> body;
    std::optional<QString> kicker;
    std::optional<QString> source;
    std::optional<QList<RawDoor>> doors;
    std::optional<bool> ends;
    std::optional<QList<SourceRef>> sources;

    template<class V>
    void describe(V& v)
    {
        v("type", type);
        v("title", title);
        v("body", body);
        v("kicker", kicker);
        v("source", source);
        v("doors", doors);
        v("ends", ends);
        v("sources", sources);
    }
};

struct RawCards {
    std::optional<QString> deckTitle;
    QList<RawCard> cards;

    template<class V>
    void describe(V& v)
    {
        v("deckTitle", deckTitle);
        v("cards", cards);
    }
};

struct RawDoors {
    QList<RawDoor> doors;

    template<class V>
    void describe(V& v)
    {
        v("doors", doors);
    }
};

struct RawText {
    QString text;
    std::optional<QList<SourceRef>> sources;

    template<class V>
    void describe(V& v)
    {
        v("text", text);
        v("sources", sources);
    }
};

struct RawBridge {
    bool found = false;
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QList<RawCard>> cards;

    template<class V>
    void describe(V& v)
    {
        v("found", found);
        v("from", from);
        v("to", to);
        v("cards", cards);
    }
};

struct RawLanding {
    QString title;
    QString kind;
    QString markdown;

    template<class V>
    void describe(V& v)
    {
        v("title", title);
        v("kind", kind);
        v("markdown", markdown);
    }
};

// A door may be a bare string (its label) or an object whose label is the first string of
// "label" and "text" and whose operation is the first string of "op", "reasoningOperation"
// and "operation"; members of other types are passed over. Anything else fails.
template<>
struct JsonCodec<RawDoor> {
    static QJsonValue write(const RawDoor& door, const JsonContext&);
    static RawDoor read(const QJsonValue& value, const JsonContext&);
};

} // namespace qh
