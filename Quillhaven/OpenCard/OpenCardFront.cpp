/*
 * Builds the front of an open card and keeps it current. A build card shows its crumbs and a
 * BuildDetail, inserted at a recorded layout index, and every reading part is hidden. Any other
 * card shows title, body, status strip, kicker, elaboration, web sources, doors and a turn-over
 * row. refresh() runs on construction and whenever the deck's dealing state reports busy, web or
 * pending changes. It rebuilds crumbs, elaboration, sources and doors only when a state string
 * built from the card, the offers and the dealing state differs from the last one shown. Most
 * actions that leave the card keep a deck pointer, close the card, then act on the deck only if it
 * still exists.
 */
#include "OpenCard/OpenCardFront.h"

#include "BuildSide/BuildState.h"
#include "BuildUI/BuildDetail.h"
#include "Composer/TextAction.h"
#include "Controls/Hairline.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/AddDoorField.h"
#include "Faces/CardStatusStrip.h"
#include "Faces/FaceData.h"
#include "Faces/Favicons.h"
#include "Faces/PendingDot.h"
#include "Faces/SourceTiles.h"
#include "Model/Project.h"
#include "OpenCard/FaceRowButton.h"
#include "OpenCard/OpenCardText.h"
#include "OpenCard/OpenDoorRow.h"
#include "OpenCard/OpenedCard.h"
#include "OpenCard/PendingPulse.h"
#include "OpenCard/SelectableText.h"
#include "Session/DealingState.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeckPointer.h"
#include "Session/PanelState.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "Support/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

namespace {

// The elaboration beside a bar in the card's branch colour, from its first line down.
class ElaborationBlock final : public QWidget {
public:
    // The bar colour is the branch colour faded by 0.5. The left margin of 14 keeps the text clear
    // of the bar, and the top margin of 16 matches where the bar starts.
    ElaborationBlock(const QColor& bar, QWidget* parent)
        : QWidget(parent)
        , m_bar(MarkPath::faded(bar, 0.5))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 16, 0, 0);
        column->setSpacing(8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A 2-wide bar from y 16 to the bottom, so it begins at the text's first line rather than
        // the block's top.
        painter.fillRect(QRectF(0, 16, 2, height() - 16), m_bar);
    }

private:
    QColor m_bar;
};

// A breathing dot and the words of the work running on the card.
class BusyLine final : public QWidget {
public:
    // The pulse starts running on construction; reduceMotion is passed to it once, as it stands
    // then.
    BusyLine(const QString& text, const DeckTheme& theme, bool reduceMotion, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(theme.muted)
        , m_pulse(new PendingPulse(this, reduceMotion))
    {
        setFont(Chrome::small());
        setAccessibleName(text);
        m_pulse->setRunning(true);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Width is the dot, an 8-point gap, the text's advance and 2 points of slack; height is
        // one text line.
        return { int(PendingDot::size) + 8 + metrics.horizontalAdvance(m_text) + 2, metrics.height() };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal dot = PendingDot::size;
        PendingDot::paint(painter, QRectF(0, (height() - dot) / 2, dot, dot), m_color, m_pulse->opacity());
        painter.setPen(m_color);
        // The text starts after the dot and the same 8-point gap used in sizeHint.
        painter.drawText(rect().adjusted(int(dot) + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_color;
    PendingPulse* m_pulse;
};

// A bare row with no margins, used for the elaboration's action lines.
QHBoxLayout* actionRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// Works out what the elaboration area shows. While busy, only a busy line appears, worded by web
// research first, then by source. When idle, a non-root, non-build card with no elaboration gets a
// prompt. For example, an idle User card with no elaboration and a look-up offered gives sayMore
// "Answer this" and sayMoreLookUp true, with text false.
OpenCardFront::Elaboration OpenCardFront::elaborationOf(
    const Card& card, bool busy, bool webResearching, bool lookUpOffered)
{
    Elaboration out;
    out.text = card.elaboration.has_value();
    out.thinkHarder = out.text && !busy;
    // Look-up beside Think harder is offered only while the elaboration has no sources yet.
    out.thinkHarderLookUp = out.thinkHarder && lookUpOffered && !card.elaborationSources;
    if (busy) {
        out.busyLine = webResearching ? QStringLiteral("Reading the web\u2026")
            : card.sourceDoc          ? QStringLiteral("Thinking with this source\u2026")
                                      : QStringLiteral("Thinking\u2026");
    } else if (!card.elaboration && card.origin != CardOrigin::Root && !card.isBuild()) {
        out.sayMore
            = card.origin == CardOrigin::User ? QStringLiteral("Answer this") : QStringLiteral("Say more");
        out.sayMoreLookUp = lookUpOffered;
    }
    return out;
}

OpenCardFront::OpenCardFront(OpenedCard& opened)
    : m_opened(opened)
{
    const DeckTheme& theme = opened.theme();
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    m_crumbs = new QWidget(this);
    auto* crumbRow = new QHBoxLayout(m_crumbs);
    crumbRow->setContentsMargins(0, 0, 0, 14);
    crumbRow->setSpacing(6);
    column->addWidget(m_crumbs);

    // A build card's run shows here, told whole, in place of the reading card's parts.
    m_buildSpot = column->count();

    m_stripRow = new QWidget(this);
    auto* stripColumn = new QVBoxLayout(m_stripRow);
    stripColumn->setContentsMargins(0, 0, 0, 10);
    m_strip = new CardStatusStrip(theme, m_stripRow);
    stripColumn->addWidget(m_strip);
    // "Review" opens the thinking panel's review page over the card, which it works on.
    connect(m_strip, &CardStatusStrip::reviewRequested, this, [this] {
        if (OpenDeck* session = m_opened.deck())
            session->thinking().showHarness(HarnessPanel::Review);
    });
    column->addWidget(m_stripRow);

    m_kicker = new QWidget(this);
    new QVBoxLayout(m_kicker);
    m_kicker->layout()->setContentsMargins(0, 0, 0, 6);
    column->addWidget(m_kicker);

    m_title = new SelectableText(theme, theme.bodyFont.size, this);
    column->addWidget(m_title);
    column->addSpacing(10);
    m_body = new SelectableText(theme, 15, this);
    column->addWidget(m_body);

    m_elaboration = new QWidget(this);
    new QVBoxLayout(m_elaboration);
    m_elaboration->layout()->setContentsMargins(0, 0, 0, 0);
    m_elaboration->layout()->setSpacing(0);
    column->addWidget(m_elaboration);

    // Web sources: their tiles keep 20 points above themselves.
    m_sources = new QWidget(this);
    new QVBoxLayout(m_sources);
    m_sources->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sources);

    m_doors = new QWidget(this);
    auto* doorColumn = new QVBoxLayout(m_doors);
    doorColumn->setContentsMargins(0, 0, 0, 0);
    doorColumn->setSpacing(0);
    column->addWidget(m_doors);

    column->addSpacing(14);
    auto* turn
        = new FaceRowButton(FaceRowButton::Kind::TurnOver, opened.card().branch, theme, reduceMotion(), this);
    connect(turn, &QAbstractButton::clicked, this, [this] { m_opened.turn(PanelState::OpenSide::Back); });
    column->addWidget(turn);
    column->addStretch(1);
    // Without a deck there are no subscriptions, and the front refreshes only when called.
    if (OpenDeck* session = opened.deck()) {
        const DealingState* dealing = &session->dealing();
        for (auto changed : { &DealingState::busyCardsChanged, &DealingState::webResearchingChanged,
                 &DealingState::pendingChanged })
            connect(dealing, changed, this, [this] { refresh(); });
    }
    refresh();
}

void OpenCardFront::refresh()
{
    const Card& card = m_opened.card();
    const DeckTheme& theme = m_opened.theme();
    OpenDeck* session = m_opened.deck();
    // For a build card, "build" is stored as the shown state. Reading-card states begin with a
    // door count, so they never equal "build", and leaving build mode rebuilds everything.
    if (card.build) {
        // Crumbs, the build detail and the turn-over row.
        showBuildDetail();
        for (QWidget* part : { m_stripRow, m_kicker, static_cast<QWidget*>(m_title),
                 static_cast<QWidget*>(m_body), m_elaboration, m_sources, m_doors })
            part->setVisible(false);
        if (m_shownState != QLatin1String("build")) {
            m_shownState = QStringLiteral("build");
            rebuildCrumbs();
        }
        return;
    }
    // Headings render the title in the display face; stored Markdown marks in it stay.
    m_title->setMarkdown(QStringLiteral("# ") + QString(card.title).replace(u'\n', u' '));
    m_body->setMarkdown(card.body);
    m_body->setVisible(!card.body.isEmpty());
    m_strip->setData(FaceData(card));
    // The strip's row, with its 10-point bottom margin, is hidden whenever the strip has nothing
    // to show.
    m_stripRow->setVisible(!m_strip->isEmpty());

    OpenCardText::empty(m_kicker->layout());
    if (card.kicker) {
        QFont kicker = theme.kicker.font();
        m_kicker->layout()->addWidget(
            OpenCardText::label(card.kicker->toUpper(), kicker, theme.muted, m_kicker));
    }
    m_kicker->setVisible(card.kicker.has_value());

    // Rebuild what depends on more than the words only when it changed, so a keystroke
    // stored elsewhere on the card does not remake the rows.
    const bool busy = session && session->dealing().busyCards().contains(card.id);
    const bool web = session && session->dealing().webResearching().contains(card.id);
    const OpenCardOffers& offers = m_opened.offers();
    // The string joins the door count, busy and web flags, elaboration text, adding-door flag,
    // offers and source flag, then each door's id, label and explored flag, each source URL, and
    // the pending count. For example, two idle doors begin "2|00|".
    QString state = QString::number(card.doors.size()) + u'|' + QString::number(busy) + QString::number(web)
        + u'|' + card.elaboration.value_or(QString()) + u'|' + QString::number(m_addingDoor)
        + QString::number(offers.lookUp) + offers.deepModelName
        + QString::number(card.elaborationSources.has_value());
    for (const Door& door : card.doors)
        state += door.id.toString() + door.label + QString::number(door.isExplored());
    for (const WebSource& source : card.allWebSources())
        state += source.url;
    if (session)
        state += QString::number(session->dealing().pending().size());
    // The count check forces the first build, when an empty card could otherwise match an empty
    // state.
    if (state == m_shownState && m_crumbs->layout()->count())
        return;
    m_shownState = state;
    rebuildCrumbs();
    rebuildElaboration();
    rebuildSources();
    rebuildDoors();
}

// A new build state or command set replaces the detail, since both are handed to BuildDetail only
// when it is created.
void OpenCardFront::setBuildState(const BuildState* builds)
{
    if (m_builds == builds)
        return;
    m_builds = builds;
    remakeBuildDetail();
}

void OpenCardFront::setBuildCommands(BuildCommands* commands)
{
    if (m_commands == commands)
        return;
    m_commands = commands;
    remakeBuildDetail();
}

// The old detail is hidden at once and deleted later through the event loop. Clearing the pointer
// makes showBuildDetail create a fresh one.
void OpenCardFront::remakeBuildDetail()
{
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (m_opened.card().build)
        showBuildDetail();
}

// Kept so a detail made later also gets the maker.
void OpenCardFront::setPagePaneMaker(BuildDetail::PagePaneMaker maker)
{
    m_pagePane = std::move(maker);
    if (m_detail)
        m_detail->setPagePaneMaker(m_pagePane);
}

// An existing detail is only pointed at the current card. A new one needs a ProjectSession, and
// without one nothing is shown.
void OpenCardFront::showBuildDetail()
{
    const Card& card = m_opened.card();
    if (m_detail) {
        m_detail->setCard(card);
        return;
    }
    ProjectSession* session = m_opened.session();
    if (!session)
        return;
    m_detail = new BuildDetail(
        *session, card, m_opened.theme(), m_builds, m_commands, [this] { m_opened.close(); }, this);
    if (m_pagePane)
        m_detail->setPagePaneMaker(m_pagePane);
    const QUuid cardID = card.id;
    const DeckTheme theme = m_opened.theme();
    // Each door row looks the card up again by id in the current deck, returning no widget when
    // the deck or the card is gone. The theme is captured as a copy.
    m_detail->setDoorRowMaker(
        [this, cardID, theme](int index, const Door& door, QWidget* parent) -> QWidget* {
            OpenDeck* s = m_opened.deck();
            if (!s)
                return nullptr;
            const Card* shown = s->project().cards.find(cardID);
            if (!shown)
                return nullptr;
            const std::function<void()> close = [this] { m_opened.close(); };
            return new OpenDoorRow(index, door, *shown, theme, *s, close, parent);
        });
    static_cast<QVBoxLayout*>(layout())->insertWidget(m_buildSpot, m_detail);
}

void OpenCardFront::setFavicons(Favicons* favicons)
{
    m_favicons = favicons;
    rebuildSources();
}

// Always rebuilds; the tiles take the current favicon source, which may be null.
void OpenCardFront::rebuildSources()
{
    OpenCardText::empty(m_sources->layout());
    const QList<WebSource> sources = m_opened.card().allWebSources();
    if (!sources.isEmpty())
        m_sources->layout()->addWidget(new SourceTiles(sources, m_opened.theme(), m_favicons, m_sources));
    m_sources->setVisible(!sources.isEmpty());
}

void OpenCardFront::rebuildCrumbs()
{
    OpenCardText::empty(m_crumbs->layout());
    OpenDeck* session = m_opened.deck();
    // The path's last entry is dropped, and the crumbs show what remains; the row is hidden when
    // nothing remains.
    QList<Card> path = session ? session->project().path(m_opened.card().id) : QList<Card>();
    if (!path.isEmpty())
        path.removeLast();
    m_crumbs->setVisible(!path.isEmpty());
    const DeckTheme& theme = m_opened.theme();
    auto* row = static_cast<QHBoxLayout*>(m_crumbs->layout());
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A faint "›" separates crumbs, so it goes before every crumb except the first.
        if (i > 0) {
            QColor faint = theme.muted;
            faint.setAlphaF(0.6f);
            row->addWidget(OpenCardText::label(QStringLiteral("\u203A"), Chrome::small(), faint, m_crumbs));
        }
        auto* crumb = new QPushButton(m_crumbs);
        crumb->setFlat(true);
        // The title is clipped with Text::clip, put on one line, and its "&" doubled so it shows
        // as text rather than a shortcut mark.
        crumb->setText(Text::clip(path[i].title, 5).replace(u'\n', u' ').replace(u'&', QStringLiteral("&&")));
        crumb->setFont(Chrome::small());
        QPalette palette = crumb->palette();
        palette.setColor(QPalette::ButtonText, theme.muted);
        crumb->setPalette(palette);
        crumb->setCursor(Qt::PointingHandCursor);
        const QUuid id = path[i].id;
        connect(crumb, &QPushButton::clicked, this, [this, id] {
            // The deck is kept before close(), and the reveal runs only if that pointer still
            // holds.
            OpenDeckPointer s = m_opened.deck();
            m_opened.close();
            if (s)
                s->navigator().reveal(id, true);
        });
        row->addWidget(crumb);
    }
    row->addStretch(1);
}

// Always rebuilds from elaborationOf() with the current dealing flags and look-up offer; the area
// hides when nothing was added.
void OpenCardFront::rebuildElaboration()
{
    OpenCardText::empty(m_elaboration->layout());
    const Card& card = m_opened.card();
    const DeckTheme& theme = m_opened.theme();
    OpenDeck* session = m_opened.deck();
    const bool busy = session && session->dealing().busyCards().contains(card.id);
    const bool web = session && session->dealing().webResearching().contains(card.id);
    const Elaboration shown = elaborationOf(card, busy, web, m_opened.offers().lookUp);
    auto* column = static_cast<QVBoxLayout*>(m_elaboration->layout());
    const QUuid id = card.id;
    // deep selects Think harder (true) over Say more (false); the last argument is always false
    // here.
    const auto elaborate = [this, id](bool deep) {
        if (OpenDeck* s = m_opened.deck())
            s->deals().elaborate(id, deep, false);
    };
    const auto lookUp = [this, id] {
        if (OpenDeck* s = m_opened.deck())
            s->deals().lookUp(id);
    };
    const auto lookUpAction = [&](QWidget* parent) {
        auto* action = new TextAction(QStringLiteral("Look it up"), theme, false, parent);
        connect(action, &QAbstractButton::clicked, this, lookUp);
        return action;
    };

    if (shown.text) {
        auto* block = new ElaborationBlock(theme.branch(int(card.branch)), m_elaboration);
        auto* text = new SelectableText(theme, 14.5, block);
        text->setMarkdown(*card.elaboration);
        block->layout()->addWidget(text);
        if (shown.thinkHarder) {
            auto* row = actionRow(16);
            auto* harder = new TextAction(QStringLiteral("Think harder about this"), theme, false, block);
            // The model name is escaped because tooltips may be read as rich text.
            harder->setToolTip(
                (QStringLiteral("Rewrites this with ") + m_opened.offers().deepModelName).toHtmlEscaped());
            connect(harder, &QAbstractButton::clicked, this, [elaborate] { elaborate(true); });
            row->addWidget(harder);
            if (shown.thinkHarderLookUp) {
                auto* look = lookUpAction(block);
                look->setToolTip(QStringLiteral("Check this card against the web"));
                row->addWidget(look);
            }
            row->addStretch(1);
            static_cast<QVBoxLayout*>(block->layout())->addLayout(row);
        }
        column->addWidget(block);
    }
    // The busy line and the prompt never both appear; elaborationOf() fills sayMore only when not
    // busy.
    if (!shown.busyLine.isEmpty()) {
        column->addSpacing(16);
        auto* row = actionRow(0);
        row->addWidget(
            new BusyLine(shown.busyLine, theme, session && session->reduceMotion(), m_elaboration));
        row->addStretch(1);
        column->addLayout(row);
    } else if (!shown.sayMore.isEmpty()) {
        column->addSpacing(14);
        auto* row = actionRow(16);
        auto* more = new TextAction(shown.sayMore, theme, true, m_elaboration);
        connect(more, &QAbstractButton::clicked, this, [elaborate] { elaborate(false); });
        row->addWidget(more);
        if (shown.sayMoreLookUp)
            row->addWidget(lookUpAction(m_elaboration));
        row->addStretch(1);
        column->addLayout(row);
    }
    m_elaboration->setVisible(column->count() > 0);
}

// Nothing is shown without a deck. A card with no doors gets the ending footer only when it is an
// ending.
void OpenCardFront::rebuildDoors()
{
    OpenCardText::empty(m_doors->layout());
    const Card& card = m_opened.card();
    const DeckTheme& theme = m_opened.theme();
    OpenDeck* session = m_opened.deck();
    if (!session)
        return;
    auto* column = static_cast<QVBoxLayout*>(m_doors->layout());
    if (card.doors.isEmpty()) {
        if (card.isEnding())
            addEndingFooter(*column);
        return;
    }
    auto* rule = new Hairline(theme.rule, Qt::Horizontal, m_doors);
    column->addSpacing(20);
    column->addWidget(rule);
    column->addSpacing(6);
    const std::function<void()> close = [this] { m_opened.close(); };
    for (int i = 0; i < card.doors.size(); ++i)
        column->addWidget(new OpenDoorRow(i, card.doors[i], card, theme, *session, close, m_doors));
    // Whether a card offers its own door depends only on its current door count, through
    // offersOwnDoor().
    if (!offersOwnDoor(int(card.doors.size())))
        return;
    column->addSpacing(2);
    if (!m_addingDoor) {
        auto* own
            = new FaceRowButton(FaceRowButton::Kind::OwnDoor, card.branch, theme, reduceMotion(), m_doors);
        connect(own, &QAbstractButton::clicked, this, [this] { setAddingDoor(true); });
        column->addWidget(own);
        return;
    }
    // The accent cycles through the branch colours; for example, branch 5 with 4 colours uses
    // index 1. A negative branch or an empty palette gives no accent.
    std::optional<QColor> accent;
    if (card.branch >= 0 && !theme.branches.isEmpty())
        accent = theme.branches[int(card.branch % theme.branches.size())];
    auto* field = new AddDoorField(theme, QStringLiteral("Where do you want to go?"), accent, m_doors);
    // The draft is stored in the deck per card on every change and restored here, so it survives
    // rebuilds and reopening.
    field->setDraft(session->deals().doorDraft(card.id));
    const QUuid id = card.id;
    connect(field, &AddDoorField::draftChanged, this, [this, id](const QString& draft) {
        if (OpenDeck* s = m_opened.deck())
            s->deals().setDoorDraft(id, draft);
    });
    // Committing closes the card first, then adds the door through the deck kept beforehand.
    connect(field, &AddDoorField::committed, this, [this, id](const QString& text) {
        OpenDeckPointer s = m_opened.deck();
        m_opened.close();
        if (s)
            s->edits().addDoor(text, id);
    });
    // Cancelling returns to the "own door" button through setAddingDoor(false).
    connect(field, &AddDoorField::cancelled, this, [this] { setAddingDoor(false); });
    column->addWidget(field);
}

// The footer leads back to the last fork, closing the card first and using the deck kept before
// closing.
void OpenCardFront::addEndingFooter(QVBoxLayout& column)
{
    const Card& card = m_opened.card();
    column.addSpacing(14);
    auto* back = new FaceRowButton(
        FaceRowButton::Kind::EndingFooter, card.branch, m_opened.theme(), reduceMotion(), m_doors);
    const QUuid id = card.id;
    connect(back, &QAbstractButton::clicked, this, [this, id] {
        OpenDeckPointer s = m_opened.deck();
        m_opened.close();
        if (s)
            s->navigator().backToFork(id);
    });
    column.addWidget(back);
}

// Returns a closure that reads the deck's setting each time it is called, and returns false once
// the deck is gone.
std::function<bool()> OpenCardFront::reduceMotion() const
{
    OpenDeckPointer session = m_opened.deck();
    return [session] { return session && session->reduceMotion(); };
}

// Clearing the shown state forces refresh() to rebuild every row, not only the doors.
void OpenCardFront::setAddingDoor(bool on)
{
    if (m_addingDoor == on)
        return;
    m_addingDoor = on;
    m_shownState.clear();
    refresh();
}

// Blank text is ignored. Editing ends even without a deck; with one, the card closes, the panel is
// set to its front if needed, and the deck rethinks from the text.
void OpenCardFront::submitStartingThought(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    OpenDeckPointer session = m_opened.deck();
    m_opened.setEditing(false);
    if (!session)
        return;
    session->overlays().closeCard();
    if (session->panels().openSide() != PanelState::OpenSide::Front)
        session->overlays().setOpenSide(PanelState::OpenSide::Front);
    session->deals().rethink(text, true);
}

} // namespace qh
