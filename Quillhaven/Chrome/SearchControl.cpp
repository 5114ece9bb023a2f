/*
 * Joins the chrome's search field to the session's DeckSearch. Typing goes out through the
 * session's overlays, and the control follows only the search's signals: openChanged slides the
 * field in or out, queryChanged syncs the text and starts or cancels a library search, and
 * matchesChanged rebuilds the popover list. m_shown, from 0 to 1, sets both the control's width
 * and the field's offset, and m_index is the highlight shared by the key handling, jump() and the
 * list. The popover is made on first need and thrown away whenever the search closes or the query
 * empties.
 */
#include "Chrome/SearchControl.h"

#include "App/AppModel.h"
#include "Chrome/SearchResults.h"
#include "Controls/FadeSlide.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Chrome.h"
#include "Design/Motion/SpringAnimation.h"
#include "Model/Project.h"
#include "Session/DeckSearch.h"
#include "Session/OpenDeck.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qh {

SearchControl::SearchControl(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_session(&session)
    , m_theme(theme)
{
    // The field is placed by hand: it slides in from the right as the control widens.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search cards"));
    m_field->setAccessibleName(QStringLiteral("Search cards"));
    m_field->setFont(Chrome::label());
    m_field->setFixedWidth(fieldWidth);
    // The filter takes arrows, Return, Enter and Escape before the line edit does.
    m_field->installEventFilter(this);
    setTheme(theme);

    // textEdited fires only for the person's edits, not for setText, so text written back by
    // followQuery doesn't echo into the session.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_session)
            m_session->overlays().setSearchQuery(text);
    });
    // The field's own submission, for a Return the key filter did not see.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { jump(0); });
    connect(&session.search(), &DeckSearch::openChanged, this, &SearchControl::followOpen);
    connect(&session.search(), &DeckSearch::queryChanged, this, &SearchControl::followQuery);
    connect(&session.search(), &DeckSearch::matchesChanged, this, &SearchControl::followList);
    // Takes up the search's current state without animating, so a control made while search is
    // open starts in place.
    followOpen(Motion::none());
}

SearchControl::~SearchControl()
{
    m_app.cancelLibrarySearch();
    delete m_popover;
}

SearchResults* SearchControl::results() const
{
    return m_popover ? qobject_cast<SearchResults*>(m_popover->content()) : nullptr;
}

void SearchControl::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.chromeInk);
    QColor placeholder = theme.chromeMuted;
    palette.setColor(QPalette::PlaceholderText, placeholder);
    m_field->setPalette(palette);
    if (m_popover) {
        m_popover->setTheme(theme);
        if (SearchResults* list = results())
            list->setTheme(theme);
    }
}

QList<Card> SearchControl::inDeckResults(const QList<Card>& matches)
{
    return matches.mid(0, maxInDeckRows);
}

int SearchControl::indexAfterDown(int index, qsizetype resultCount)
{
    // Clamps at the last row: index 4 with 5 rows stays 4, and with no rows the index stays 0.
    return std::min(index + 1, std::max(int(resultCount) - 1, 0));
}

int SearchControl::indexAfterUp(int index)
{
    return std::max(index - 1, 0);
}

bool SearchControl::searchesElsewhere(const QString& query)
{
    // Counts grapheme boundaries and stops at two: "ab" reaches 1 and 2 and searches, while one
    // letter with a combining accent is one grapheme and doesn't; a leading space counts.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, query);
    int count = 0;
    while (finder.toNextBoundary() >= 0 && count < 2)
        ++count;
    return count >= 2;
}

QList<CardSearchHit> SearchControl::otherDeckRows(const QList<CardSearchHit>& hits, const QUuid& openDeck)
{
    QList<CardSearchHit> rows;
    for (const CardSearchHit& hit : hits) {
        // Keeps the library's order and stops once AppModel::otherDeckHits rows are kept, skipping
        // hits from the open deck.
        if (rows.size() == AppModel::otherDeckHits)
            break;
        if (hit.projectID != openDeck)
            rows.append(hit);
    }
    return rows;
}

QSize SearchControl::sizeHint() const
{
    const int full = gap + fieldWidth;
    // Width grows with m_shown: at 0.5 it is round(206 × 0.5) = 103, and at 0 the control asks for
    // no width.
    return { int(std::lround(full * std::clamp(m_shown, 0.0, 1.0))), m_field->sizeHint().height() };
}

void SearchControl::resizeEvent(QResizeEvent*)
{
    placeField();
}

void SearchControl::placeField()
{
    // In from the right edge: the field stands `1 - in` of its width further right.
    const double in = std::clamp(m_shown, 0.0, 1.0);
    const int height = m_field->sizeHint().height();
    // At in 1 the field's left is 6; at 0 it is 206, so the field sits wholly to the right.
    m_field->setGeometry(
        gap + int(std::lround((1 - in) * fieldWidth)), (this->height() - height) / 2, fieldWidth, height);
}

void SearchControl::slideTo(double target, const Motion& motion)
{
    // At most one slide runs: the previous one is deleted before another is made, and m_slide, a
    // QPointer, clears itself.
    delete m_slide;
    // Without an animated motion, with reduced motion, or while the window is hidden, the field
    // jumps straight to the target.
    const bool animated
        = motion.isAnimated() && m_session && !m_session->reduceMotion() && window()->isVisible();
    if (!animated) {
        applyShown(target);
        return;
    }
    QVariantAnimation* slide = nullptr;
    if (motion.curve == Motion::Curve::Spring) {
        slide = new SpringAnimation(Spring(motion.response, motion.dampingFraction), this);
    } else {
        slide = new QVariantAnimation(this);
        slide->setDuration(int(std::lround(motion.response * 1000)));
        slide->setEasingCurve(QEasingCurve::OutCubic);
    }
    slide->setStartValue(m_shown);
    slide->setEndValue(target);
    connect(slide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& now) { applyShown(now.toDouble()); });
    // The end lands exactly on target, and m_slide is cleared only if no newer slide has replaced
    // this one.
    connect(slide, &QAbstractAnimation::finished, this, [this, slide, target] {
        applyShown(target);
        if (m_slide == slide)
            m_slide = nullptr;
        slide->deleteLater();
    });
    m_slide = slide;
    applyShown(m_shown);
    slide->start();
}

void SearchControl::applyShown(double shown)
{
    m_shown = shown;
    const double in = std::clamp(shown, 0.0, 1.0);
    // Open, it stands from the first frame, so the field can take the keyboard at once.
    setVisible(in > 0 || (m_session && m_session->search().isOpen()));
    // sizeHint depends on m_shown, so the layout is asked to resize the control at each step.
    updateGeometry();
    placeField();
    FadeSlide::paintAt(m_field, in);
}

void SearchControl::followOpen(const Motion& motion)
{
    const bool open = m_session && m_session->search().isOpen();
    slideTo(open ? 1 : 0, motion);
    if (open) {
        m_field->setText(m_session->search().query());
        // Shown, the field takes the keyboard, so typing goes straight into it.
        m_field->setFocus(Qt::OtherFocusReason);
    }
    followList();
}

void SearchControl::followQuery()
{
    if (!m_session)
        return;
    const QString& query = m_session->search().query();
    // Compared first: setText would move the cursor to the end and clear undo while the person
    // types.
    if (m_field->text() != query)
        m_field->setText(query);
    // Hits of an older query never stand under a newer one.
    m_elsewhere.clear();
    if (m_session->search().isOpen() && searchesElsewhere(query)) {
        const QUuid open = m_session->project().id;
        // The reply may come after this control is gone; self is checked, and the open deck's id
        // is captured as it was when asked.
        QPointer<SearchControl> self(this);
        m_app.searchLibrary(query, open, this, [self, open](const QList<CardSearchHit>& hits) {
            if (!self)
                return;
            self->m_elsewhere = otherDeckRows(hits, open);
            self->followList();
        });
    } else {
        m_app.cancelLibrarySearch();
    }
    // In-deck rows show now; other decks' rows are added when the callback calls followList again.
    followList();
}

void SearchControl::followList()
{
    const bool wanted = m_session && m_session->search().isOpen() && !m_session->search().query().isEmpty();
    if (!wanted) {
        if (m_popover) {
            // m_popover is cleared first so results() returns null from here on, and the popover
            // is deleted later, not inside the signal that led here.
            QPointer<PaperPopover> popover = m_popover;
            m_popover = nullptr;
            popover->close();
            popover->deleteLater();
        }
        return;
    }
    if (!m_popover) {
        auto* popover = new PaperPopover(m_theme, this);
        popover->setPassive();
        auto* list = new SearchResults(m_theme);
        popover->setContent(list);
        connect(list, &SearchResults::cardChosen, this, [this](const QUuid& id) {
            if (m_session)
                m_session->navigator().reveal(id, true);
        });
        connect(list, &SearchResults::hitChosen, this, &SearchControl::openElsewhere);
        m_popover = popover;
    }
    // m_index goes in unchanged; the list washes a row only if the index lands on one.
    results()->setRows(inDeckResults(m_session->search().matches()), m_elsewhere, m_index);
    m_popover->popup(m_field, Qt::BottomEdge);
}

void SearchControl::jump(int index)
{
    // The same cap as the list, so an index means the row shown: with 3 deck rows and 2 others, 3
    // opens the first other deck's hit and 5 does nothing.
    const QList<Card> rows = m_session ? inDeckResults(m_session->search().matches()) : QList<Card>();
    if (index >= 0 && index < rows.size())
        m_session->navigator().reveal(rows.at(index).id, true);
    else if (index >= rows.size() && index - rows.size() < m_elsewhere.size())
        openElsewhere(m_elsewhere.at(index - rows.size()));
}

void SearchControl::openElsewhere(const CardSearchHit& hit)
{
    // Opening another deck replaces this session and the chrome with it.
    AppModel* app = &m_app;
    // Deferred to the event loop and tied to the app, capturing the app and a copy of the hit but
    // not this, since the open replaces this control.
    QTimer::singleShot(0, app, [app, hit] { app->open(hit.projectID, hit.cardID); });
}

bool SearchControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || !m_session)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    const bool ours = code == Qt::Key_Down || code == Qt::Key_Up || code == Qt::Key_Return
        || code == Qt::Key_Enter || code == Qt::Key_Escape;
    if (!ours)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The field keeps these keys from the window's shortcuts.
        event->accept();
        return true;
    }
    const qsizetype count = inDeckResults(m_session->search().matches()).size() + m_elsewhere.size();
    switch (code) {
    case Qt::Key_Down:
        m_index = indexAfterDown(m_index, count);
        followList();
        break;
    case Qt::Key_Up:
        m_index = indexAfterUp(m_index);
        followList();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        jump(m_index);
        break;
    case Qt::Key_Escape:
        m_session->overlays().closeSearch();
        break;
    default:
        break;
    }
    // Consumed, so the line edit doesn't act on these keys too.
    return true;
}

} // namespace qh
