/*
 * Lays out a hairline, an optional NEXT list of door rows built by the caller's maker, and a row
 * with the instruction field, Build and 3 ways. Each edit runs follow, which turns both buttons on
 * only for sendable text. Return in the field and Build send the trimmed text through send; 3 ways
 * sends it through sendThreeWays. Sending first clears the field and reports the empty text
 * through textEdited.
 */
#include "BuildUI/NextInstruction.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailText.h"
#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftTextField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qh {

NextInstruction::NextInstruction(const Card& card, const DeckTheme& theme, const DoorRowMaker& doorRow,
    const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_field(new SoftTextField(BuildDetailWords::nextPlaceholder(card.build->agent), theme, this))
    , m_build(new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Build"), theme, this))
    , m_ways(new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("3 ways"), theme, this))
{
    auto* column = DetailText::column(this, 0, 20);
    auto* rule = new Hairline(theme.rule, Qt::Horizontal, this);
    column->addWidget(rule);
    column->addSpacing(6);
    // With no maker or no doors, neither the NEXT heading nor any row appears; a maker that
    // returns null skips only that door.
    if (!card.doors.isEmpty() && doorRow) {
        QFont kicker = theme.kicker.font();
        kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        auto* next = DetailText::plain(QStringLiteral("NEXT"), kicker, theme.muted, this);
        next->setContentsMargins(0, 6, 0, 2);
        column->addWidget(next);
        for (int i = 0; i < card.doors.size(); ++i)
            if (QWidget* row = doorRow(i, card.doors.at(i), this))
                column->addWidget(row);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_field, 1);
    row->addWidget(m_build);
    m_ways->setToolTip(
        QStringLiteral("Try it three ways at once, each in its own copy of the folder. You keep one."));
    row->addWidget(m_ways);
    column->addLayout(row);
    // The starting text is set before the connections, and the follow call at the end sets the
    // buttons for it.
    m_field->setText(text);
    connect(m_field, &SoftTextField::textEdited, this, [this](const QString& typed) {
        follow();
        Q_EMIT textEdited(typed);
    });
    connect(m_field, &SoftTextField::submitted, this, [this] { fire(false); });
    connect(m_build, &QAbstractButton::clicked, this, [this] { fire(false); });
    connect(m_ways, &QAbstractButton::clicked, this, [this] { fire(true); });
    follow();
}

QString NextInstruction::text() const
{
    return m_field->text();
}

QString NextInstruction::trimmed(const QString& text)
{
    return text.trimmed();
}

// Only spaces and tabs count as blank here, while trimmed removes all whitespace. A text of only
// line breaks therefore turns the buttons on, and fire then returns without sending because the
// trimmed text is empty.
bool NextInstruction::sendable(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    return false;
}

void NextInstruction::follow()
{
    const bool on = sendable(m_field->text());
    m_build->setEnabled(on);
    m_ways->setEnabled(on);
}

void NextInstruction::fire(bool ways)
{
    const QString instruction = trimmed(m_field->text());
    if (instruction.isEmpty())
        return;
    // The field and the buttons are reset before the send signal, so a receiver already sees an
    // empty field.
    m_field->setText(QString());
    follow();
    Q_EMIT textEdited(QString());
    if (ways)
        Q_EMIT sendThreeWays(instruction);
    else
        Q_EMIT send(instruction);
}

} // namespace qh
