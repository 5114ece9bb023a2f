#pragma once

#include "Dealing/PartialCard.h"

#include <QString>

#include <optional>
#include <vector>

namespace qh {

// Follows a streamed "cards" reply as it grows and tells which cards can be seen so far.
// Each call hands over the whole text received so far, as providers do; only the new end
// is read, so following a whole reply costs about one pass over it. The cards are exactly
// those that PartialJson::parse would give for the same text: text that is not a prefix of
// plain JSON (which no real reply is) is handed to that slower reading instead.
class PartialReplyReader {
public:
    void read(const QString& textSoFar);
    QList<PartialCard> cards() const;

private:
    enum class Expect { KeyOrEnd, Key, Colon, ValueOrEnd, Value, CommaOrEnd };
    enum class Role { Root, Cards, Card, Doors, Door, Other };
    enum class Token { None, String, Literal };
    enum class Element { Object, Literal, Other };

    struct List {
        bool present = false; // the member holds a list (not missing, null or another value)
        std::vector<Element> elements;
        int nonObjects = 0;
    };
    struct Door {
        std::optional<QString> label;
        bool hasOp = false;
    };
    struct Card {
        PartialCard shown; // kind, title, body and kicker, converted as each arrives
        List doorList;
        std::vector<Door> doors;
    };
    struct Frame {
        bool isObject = true;
        Role role = Role::Other;
        Expect expect = Expect::KeyOrEnd;
        QString key;
    };

    void reset();
    bool extends(const QString& text) const;
    void scan(qsizetype from);
    bool takeOutside(qsizetype i);
    bool finishString(qsizetype end);
    bool finishLiteral(qsizetype end);
    void openContainer(bool isObject);
    bool closeContainer(bool isObject);
    void takeKey(const QString& key);
    void takeValue(Element kind, const std::optional<QString>& text, Role opened);
    void setCardField(const QString& key, const std::optional<QString>& text);
    bool listShows(const List& list, bool innermost) const;

    QString m_text;
    qsizetype m_consumed = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_fallback = false;
    std::vector<Frame> m_stack;
    Token m_token = Token::None;
    qsizetype m_tokenStart = 0;
    bool m_escaped = false;
    bool m_keyToken = false;

    List m_cardList;
    std::vector<Card> m_cards;
};

} // namespace qh
