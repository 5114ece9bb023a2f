/*
 * Builds the bar once from its State and never rebuilds it: a title over the failure's text, with
 * a secondary button beside them only when action() names a step. It paints the rounded card, its
 * rim and the warning symbol itself, behind those children.
 */
#include "Chrome/SaveProblemBar.h"

#include "Controls/SoftButton.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/ToolSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

constexpr qreal saveSymbolSide = 14;

} // namespace

SaveProblemBar::SaveProblemBar(
    const State& state, const DeckTheme& theme, std::function<void(Action)> act, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The left margin, 14 + 14 + 12 = 40, clears the symbol that paintEvent draws at x 14 with
    // side 14, plus a 12 gap.
    row->setContentsMargins(14 + int(saveSymbolSide) + 12, 10, 14, 10);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new QLabel(title(state), this);
    heading->setFont(Brand::text(12.5, FontWeight::Bold, false));
    QPalette ink = heading->palette();
    ink.setColor(QPalette::WindowText, theme.ink);
    heading->setPalette(ink);
    auto* message = new QLabel(state.message, this);
    // Plain text, so markup-like characters in the failure's own text show as typed.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setMaximumWidth(int(maxMessageWidth));
    message->setFont(Brand::text(12, FontWeight::Regular, false));
    QPalette body = message->palette();
    body.setColor(QPalette::WindowText, theme.body);
    message->setPalette(body);
    column->addWidget(heading);
    column->addWidget(message);
    row->addLayout(column);
    const Action step = action(state);
    if (step != Action::None) {
        auto* button = new SoftButton(SoftButton::Kind::Secondary, actionTitle(step), theme, this);
        m_button = button;
        // The handler holds its own copies of act and step; an empty act makes the click do
        // nothing.
        connect(button, &QAbstractButton::clicked, this, [act, step] {
            if (act)
                act(step);
        });
        row->addWidget(button, 0, Qt::AlignTop);
    }
    setAccessibleName(title(state) + QStringLiteral(". ") + state.message);
    adjustSize();
}

QString SaveProblemBar::title(const State& state)
{
    return state.blocked || state.incomplete ? QStringLiteral("Changes here aren't saved")
                                             : QStringLiteral("Your changes aren't being saved");
}

SaveProblemBar::Action SaveProblemBar::action(const State& state)
{
    // Incomplete wins over blocked, so a deck that is both still offers Duplicate Deck.
    if (state.incomplete)
        return Action::DuplicateDeck;
    return state.blocked ? Action::None : Action::TryAgain;
}

QString SaveProblemBar::actionTitle(Action action)
{
    switch (action) {
    case Action::TryAgain:
        return QStringLiteral("Try Again");
    case Action::DuplicateDeck:
        return QStringLiteral("Duplicate Deck");
    case Action::None:
        break;
    }
    // None gives an empty title; the constructor adds no button for it.
    return {};
}

void SaveProblemBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect(), radius), m_theme.card);
    QColor border = m_theme.problem();
    // The rim is the problem colour at 55% opacity, a 1 px line inside the card's smooth shape.
    border.setAlphaF(0.55);
    painter.setPen(QPen(border, 1));
    painter.drawPath(SmoothRect::rimPath(rect(), radius, 1));
    // The symbol sits on the title line.
    const QRectF symbol(14, 10 + 1, saveSymbolSide, saveSymbolSide);
    ToolSymbol::paint(
        painter, QStringLiteral("exclamationmark.triangle.fill"), symbol, 12, m_theme.problem(), 1.4);
}

} // namespace qh
