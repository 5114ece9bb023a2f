#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"

#include <QWidget>

#include <functional>

namespace qh {

class SoftButton;
class SoftTextField;

// The foot of an ended run: a hairline, the card's doors under "NEXT", and the field
// for the next instruction with "Build" and "3 ways", both off while the field holds
// nothing but spaces and tabs.
class NextInstruction final : public QWidget {
    Q_OBJECT

public:
    // Makes the row of door `index` of the card; none shows no doors.
    using DoorRowMaker = std::function<QWidget*(int index, const Door& door, QWidget* parent)>;

    NextInstruction(const Card& card, const DeckTheme& theme, const DoorRowMaker& doorRow,
        const QString& text, QWidget* parent = nullptr);

    SoftTextField* field() const { return m_field; }
    SoftButton* buildButton() const { return m_build; }
    SoftButton* waysButton() const { return m_ways; }
    QString text() const;
    // The text as it is sent: spaces, tabs and line breaks gone at both ends.
    static QString trimmed(const QString& text);
    // Whether the buttons are on: something besides spaces and tabs.
    static bool sendable(const QString& text);

Q_SIGNALS:
    void textEdited(const QString& text);
    void send(const QString& instruction);
    void sendThreeWays(const QString& instruction);

private:
    void follow();
    void fire(bool ways);

    SoftTextField* m_field;
    SoftButton* m_build;
    SoftButton* m_ways;
};

} // namespace qh
