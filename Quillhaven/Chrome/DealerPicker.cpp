/*
 * Builds the dealer picker: a heading, a scrolling column with one custom-painted button for each
 * profile in the app's dealer store, a rule, and a footer with a note and an edit button. Each row
 * keeps a copy of its profile, whether it matches the session's current profile id, and the theme.
 * Rows size themselves by height-for-width, so wrapped help text always gets the room it needs.
 * Clicking a row sets the dealer through a guarded session pointer and then calls close. The edit
 * button calls close first and opens the settings on a later event-loop turn.
 */
#include "Chrome/DealerPicker.h"

#include "App/AppModel.h"
#include "App/DealerStore.h"
#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/DealerEmblem.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/ToolSymbol.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

namespace {

// One lens: emblem, name over what it helps with, and the check on the deck's own.
class DealerPickerRow : public QAbstractButton {
public:
    // Room around the row, the emblem's size and the check's width.
    struct Style {
        // The width is the inset on the left and right, and the height is the inset above and
        // below. Both heightForWidth and paintEvent use it, so the two stay in step.
        QSizeF pad { 10, 7 };
        qreal emblem = 15;
        qreal check = 14;
    };

    // An expanding horizontal policy with height-for-width lets the list's layout give each row
    // the full list width and then ask how tall that makes it.
    DealerPickerRow(const DealerProfile& profile, bool current, const DeckTheme& theme, QWidget* parent)
        : QAbstractButton(parent)
        , m_profile(profile)
        , m_current(current)
        , m_theme(theme)
    {
        setText(profile.name);
        setAccessibleName(profile.name);
        setAccessibleDescription(profile.helps);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // The height is the top pad, one name line, a 2px gap, the help text wrapped at width w, and
    // the bottom pad, rounded up. For example, with pad 7, a 17px name line and 30px of help text,
    // it is ceil(14 + 17 + 2 + 30) = 63.
    int heightForWidth(int w) const override
    {
        const qreal name = QFontMetricsF(nameFont()).height();
        return int(std::ceil(2 * m_look.pad.height() + name + 2 + helpsHeight(w)));
    }
    QSize sizeHint() const override
    {
        // 360 minus 12 matches the list's 6px margins on each side, so the hint is the width a row
        // actually gets.
        return { DealerPicker::width - 12, heightForWidth(DealerPicker::width - 12) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::WindowText);
        // The current row gets a faint wash: the text colour at 6% opacity in a rounded rectangle
        // of radius 6.
        if (m_current) {
            QColor wash = primary;
            wash.setAlphaF(0.06);
            painter.fillPath(SmoothRect::path(rect(), 6), wash);
        }
        QColor emblem = primary;
        emblem.setAlphaF(0.7);
        // The emblem sits 2px below the top pad to line up with the name. It is copper on the
        // current row and 70% text colour on the others.
        DealerEmblem { m_profile.emblem, m_current ? DealerPicker::copper(m_theme) : emblem, m_look.emblem }
            .paint(
                painter, QRectF(m_look.pad.width(), m_look.pad.height() + 2, m_look.emblem, m_look.emblem));
        const qreal left = textLeft();
        // Leaves room for the right pad, the check column and a 10px gap. At width 348: left = 10
        // + 15 + 10 = 35, so textWidth = 348 − 35 − 10 − 14 − 10 = 279. helpsHeight uses the same
        // sum but never goes below 20.
        const qreal textWidth = width() - left - m_look.pad.width() - m_look.check - 10;
        const QFontMetricsF metrics(nameFont());
        painter.setFont(nameFont());
        painter.setPen(primary);
        painter.drawText(QRectF(left, m_look.pad.height(), textWidth, metrics.height()),
            Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(m_profile.name, Qt::ElideRight, textWidth));
        painter.setFont(helpsFont());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // The help text starts 2px under the name line and gets exactly the height that
        // heightForWidth reserved for this width.
        painter.drawText(
            QRectF(left, m_look.pad.height() + metrics.height() + 2, textWidth, helpsHeight(width())),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_profile.helps);
        // The check covers the name line's height at the right edge, inside the right pad.
        if (m_current) {
            ToolSymbol::paint(painter, QStringLiteral("checkmark"),
                QRectF(width() - m_look.pad.width() - m_look.check, m_look.pad.height(), m_look.check,
                    metrics.height()),
                11, DealerPicker::copper(m_theme), 1.4);
        }
    }

private:
    static QFont nameFont() { return Brand::text(13, FontWeight::Semibold, false); }
    static QFont helpsFont() { return Brand::text(11.5, FontWeight::Regular, false); }
    qreal textLeft() const { return m_look.pad.width() + m_look.emblem + 10; }
    qreal helpsHeight(int w) const
    {
        // The 20px floor keeps the wrap width positive on very narrow rows. The 1e6 height leaves
        // the box effectively unbounded, so the bounding rect reports the full wrapped height.
        const qreal textWidth = std::max<qreal>(20, w - textLeft() - m_look.pad.width() - m_look.check - 10);
        return QFontMetricsF(helpsFont())
            .boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, m_profile.helps)
            .height();
    }

    DealerProfile m_profile;
    bool m_current;
    DeckTheme m_theme;
    Style m_look;
};

} // namespace

// The choice rests on the theme's surroundings, not on the deck colour itself.
QColor DealerPicker::copper(const DeckTheme& theme)
{
    return theme.surroundIsDark() ? Brand::copperHi : Brand::copperDeep;
}

DealerPicker::DealerPicker(
    AppModel& app, OpenDeck& session, const DeckTheme& theme, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading = new QLabel(QStringLiteral("WHO'S DEALING"), this);
    QFont headingFont = Brand::text(10.5, FontWeight::Semibold, false);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    heading->setFont(headingFont);
    heading->setForegroundRole(QPalette::PlaceholderText);
    heading->setContentsMargins(14, 12, 14, 6);
    column->addWidget(heading);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(6, 0, 6, 0);
    rows->setSpacing(2);
    // Each profile's id is compared with the session's current one. If nothing matches, m_current
    // stays −1. If several match, each of them is drawn as current and the last one's index is
    // kept.
    const QString current = session.profile().id;
    const QList<DealerProfile> profiles = app.dealers().all();
    for (const DealerProfile& profile : profiles) {
        const bool isCurrent = profile.id == current;
        auto* row = new DealerPickerRow(profile, isCurrent, theme, list);
        if (isCurrent)
            m_current = int(m_rows.size());
        const QString id = profile.id;
        // The click tests guarded before calling through it. When the test fails, the dealer is
        // left alone, but close still runs.
        OpenDeckPointer guarded = &session;
        connect(row, &QAbstractButton::clicked, this, [guarded, id, close] {
            if (guarded)
                guarded->deals().setDealer(id);
            close();
        });
        rows->addWidget(row);
        m_rows << row;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget lets the list follow the viewport's width. Horizontal scrolling is off
    // because rows wrap their text instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    // The list is sized first so its hint includes every row. The scroll area then takes that
    // height, capped at 440, and longer lists scroll.
    list->adjustSize();
    scroll->setFixedHeight(std::min(440, list->sizeHint().height()));
    column->addWidget(scroll);

    column->addWidget(new Hairline(theme.rule, Qt::Horizontal, this));

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(10, 10, 10, 10);
    auto* note = new QLabel(QStringLiteral("Applies to new cards in this project."), this);
    note->setFont(Brand::text(11, FontWeight::Regular, false));
    note->setForegroundRole(QPalette::PlaceholderText);
    foot->addWidget(note);
    foot->addStretch(1);
    auto* edit = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Edit dealers…"), theme, this);
    m_edit = edit;
    AppModel* model = &app;
    // Close runs first. The settings call is queued with model as the context object and captures
    // model rather than this, so it does not depend on the picker still existing.
    connect(edit, &QAbstractButton::clicked, this, [model, close] {
        close();
        QTimer::singleShot(0, model, [model] { model->showSettings(SettingsTab::Dealers); });
    });
    foot->addWidget(edit);
    column->addLayout(foot);
}

} // namespace qh
