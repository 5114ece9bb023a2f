/*
 * Hosts an open deck's layer widgets, one per Layer, owning each and keeping them in a fixed
 * back-to-front order. The constructor makes the canvas and ties it to the preferences and to
 * drops, then connects session and panel signals to refresh(), which shows or hides each layer by
 * shows() and hands keyboard focus back to the canvas when a hidden layer held it. Most layers
 * fill the view; the composer and the key-entry card size themselves and are placed by
 * placeOwnSized(), which runs again on camera, viewport and their own size changes. The other
 * layers come in through setLayer from outside.
 */
#include "Shell/SessionView.h"

#include "App/Preferences.h"
#include "BuildSide/BuildQuestions.h"
#include "BuildUI/BuildConsentCard.h"
#include "BuildUI/PathChoiceCard.h"
#include "Canvas/CanvasWidget.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/ChromeShade.h"
#include "Composer/KeyEntryCard.h"
#include "Composer/RootComposer.h"
#include "OpenCard/OpenCardHost.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Shell/ReadinessWatch.h"
#include "Sources/SourceReader.h"
#include "Thinking/HarnessSheet.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace qh {

SessionView::SessionView(ProjectSession& session, Preferences& prefs, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
{
    // Made without a parent; setLayer reparents it to this view.
    auto* canvas = new CanvasWidget(session, nullptr, CanvasWidget::SceneBuild::AwayWhenLarge);
    canvas->setTheme(theme);
    const auto followConnections = [canvas, &prefs] {
        // A connection style word that can't be read falls back to Ink.
        canvas->setConnectionStyle(
            connectionStyleFromWord(prefs.connectionStyle()).value_or(ConnectionStyle::Ink));
    };
    followConnections();
    connect(&prefs, &Preferences::connectionStyleChanged, canvas, followConnections);
    canvas->setDeepByDefault(prefs.deepByDefault());
    connect(&prefs, &Preferences::deepByDefaultChanged, canvas,
        [canvas, &prefs] { canvas->setDeepByDefault(prefs.deepByDefault()); });
    setLayer(Layer::Canvas, canvas);
    // Each dropped address is its own source aimed at the drop point; dropped text that
    // makes no source is ignored without a word.
    connect(canvas, &CanvasWidget::urlsDropped, this, [this](const QList<QUrl>& urls, QPointF world) {
        // m_session is checked for each address, since importing one could end the session.
        for (const QUrl& url : urls) {
            if (m_session)
                m_session->sources().importSources({ url }, world);
        }
    });
    connect(canvas, &CanvasWidget::textDropped, this, [this](const QString& text, QPointF world) {
        // Text that can't be read as a source is dropped without notice.
        const Expected<SourceDoc, SourceReadError> pasted = SourceReader::readPasted(text);
        if (pasted && m_session)
            m_session->sources().addSource(*pasted, world);
    });

    // Owned by this view; it emits only when the settings turn ready, not for how they start.
    auto* readiness = new ReadinessWatch(prefs, this);
    connect(readiness, &ReadinessWatch::becameReady, this, &SessionView::modelBecameReady);

    // Connects any sender's signal to refresh, whatever its type.
    const auto watch
        = [this](const auto* sender, auto signal) { connect(sender, signal, this, &SessionView::refresh); };
    const PanelState* panels = &m_session->panels();
    watch(m_session.data(), &ProjectSession::projectChanged);
    watch(&m_session->dealing(), &DealingState::needsKeyChanged);
    watch(panels, &PanelState::openCardIDChanged);
    watch(panels, &PanelState::openLandingIDChanged);
    watch(panels, &PanelState::landingChanged);
    watch(panels, &PanelState::deckOpenChanged);
    // The thinking panel is made afresh for each page asked for; it may be what asks to
    // close, so the old one goes once control is back in the event loop.
    connect(panels, &PanelState::showHarnessChanged, this, [this, &prefs] {
        // Taken from the map first, so nothing reaches it through layer() while it waits to be
        // deleted; it is hidden at once.
        if (QWidget* old = m_layers.take(Layer::ThinkingPanel)) {
            old->hide();
            old->deleteLater();
        }
        if (!m_session || !m_session->panels().showHarness())
            return;
        auto* sheet = new HarnessSheet(
            *m_session, *m_session->panels().showHarness(), m_theme, [&prefs] { return prefs.buildAgent(); });
        setLayer(Layer::ThinkingPanel, sheet);
        sheet->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_session->view(), &SessionViewState::cameraChanged, this, &SessionView::placeOwnSized);
    connect(&m_session->view(), &SessionViewState::viewportChanged, this, &SessionView::placeOwnSized);
    refresh();
}

SessionView::~SessionView() = default;

const QList<SessionView::Layer>& SessionView::stackingOrder()
{
    // Back to front: the build consent and path choice cards are in front of the chrome and the
    // thinking panel.
    static const QList<Layer> order { Layer::Canvas, Layer::RootComposer, Layer::KeyEntry, Layer::OpenCard,
        Layer::DeckLayer, Layer::LandingSheet, Layer::LandingProgress, Layer::ChromeShade, Layer::Chrome,
        Layer::ThinkingPanel, Layer::BuildConsent, Layer::PathChoice };
    return order;
}

void SessionView::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    if (auto* canvas = qobject_cast<CanvasWidget*>(layer(Layer::Canvas)))
        canvas->setTheme(theme);
    if (auto* open = dynamic_cast<OpenCardHost*>(layer(Layer::OpenCard)))
        open->setTheme(theme);
    if (auto* shade = qobject_cast<ChromeShade*>(layer(Layer::ChromeShade)))
        shade->setTheme(theme);
    if (auto* chrome = qobject_cast<ChromeLayer*>(layer(Layer::Chrome)))
        chrome->setTheme(theme);
    if (auto* composer = qobject_cast<RootComposer*>(layer(Layer::RootComposer)))
        composer->setTheme(theme.rootStyle());
    if (auto* keyCard = qobject_cast<KeyEntryCard*>(layer(Layer::KeyEntry)))
        keyCard->setTheme(theme);
    if (auto* consent = qobject_cast<BuildConsentCard*>(layer(Layer::BuildConsent)))
        consent->setTheme(theme);
    if (auto* paths = qobject_cast<PathChoiceCard*>(layer(Layer::PathChoice)))
        paths->setTheme(theme);
}

void SessionView::setBuildQuestions(const BuildQuestions* questions)
{
    // All of the old questions' connections to this view are dropped before the new ones are made.
    if (m_questions)
        disconnect(m_questions, nullptr, this, nullptr);
    m_questions = questions;
    if (questions) {
        connect(questions, &BuildQuestions::consentChanged, this, &SessionView::refresh);
        connect(questions, &BuildQuestions::pathChoiceChanged, this, &SessionView::refresh);
    }
    refresh();
}

void SessionView::setLayer(Layer which, QWidget* widget)
{
    // Whatever was in that slot is deleted first; a null widget just empties the slot.
    delete m_layers.take(which);
    if (!widget)
        return;
    widget->setParent(this);
    m_layers.insert(which, widget);
    // An own-sized layer takes its size hint and is watched for later resizes; every other layer
    // fills the view.
    if (ownSized(which)) {
        widget->adjustSize();
        widget->installEventFilter(this);
    } else {
        widget->setGeometry(rect());
    }
    // Restack: each present layer is raised in order, so the last raised is in front.
    for (Layer each : stackingOrder()) {
        if (QWidget* present = m_layers.value(each))
            present->raise();
    }
    refresh();
}

bool SessionView::shows(Layer which) const
{
    // With no session only the canvas is shown.
    if (!m_session)
        return which == Layer::Canvas;
    const ProjectSession& s = *m_session;
    switch (which) {
    case Layer::Canvas:
    case Layer::ChromeShade:
    case Layer::Chrome:
        return true;
    case Layer::RootComposer:
        return s.composerVisible();
    case Layer::KeyEntry:
        return s.dealing().needsKey() && s.project().root().has_value();
    case Layer::OpenCard:
        // Both an open id and a card with that id are needed, so a card deleted while open hides
        // the layer.
        return s.panels().openCardID() && s.project().cards.contains(*s.panels().openCardID());
    case Layer::DeckLayer:
        return s.panels().deckOpen();
    case Layer::LandingSheet: {
        const auto& landings = s.project().landings;
        // The open landing id must name one of the project's landings.
        return s.panels().openLandingID() && landings
            && std::any_of(landings->begin(), landings->end(),
                [&](const Landing& landing) { return landing.id == *s.panels().openLandingID(); });
    }
    case Layer::LandingProgress:
        return s.panels().landing();
    case Layer::ThinkingPanel:
        return s.panels().showHarness().has_value();
    case Layer::BuildConsent:
        return m_questions && m_questions->consentFor(s.project().id);
    case Layer::PathChoice:
        return m_questions && m_questions->pathChoiceFor(s.project().id);
    }
    // Reached only for a value outside the enum.
    return false;
}

QPointF SessionView::keyEntryCentre(const QRectF& rootOnScreen, const QSizeF& viewport)
{
    // Centred on the root horizontally, a gap below its bottom but no lower than keyEntryFloor
    // above the viewport's bottom: with the root's bottom at 300 in a 600-high viewport, y is
    // min(300 + keyEntryGap, 600 − keyEntryFloor).
    return QPointF(rootOnScreen.center().x(),
        std::min(rootOnScreen.bottom() + keyEntryGap, viewport.height() - keyEntryFloor));
}

std::optional<QRectF> SessionView::rootOnScreen() const
{
    if (!m_session)
        return std::nullopt;
    const auto root = m_session->project().root();
    if (!root)
        return std::nullopt;
    const QRectF frame = root->frame();
    const double scale = m_session->view().camera().scale;
    // The frame's top-left is mapped to the screen and its size scaled by the camera: a 200×100
    // frame at scale 1.5 covers 300×150.
    return QRectF(m_session->navigator().screenPoint(frame.topLeft()), frame.size() * scale);
}

bool SessionView::ownSized(Layer layer)
{
    return layer == Layer::RootComposer || layer == Layer::KeyEntry;
}

void SessionView::resizeEvent(QResizeEvent*)
{
    // Full-size layers fill the new rect; own-sized ones keep their size and are placed again.
    for (auto it = m_layers.begin(); it != m_layers.end(); ++it) {
        if (!ownSized(it.key()))
            it.value()->setGeometry(rect());
    }
    placeOwnSized();
}

bool SessionView::eventFilter(QObject* watched, QEvent* event)
{
    // A layer that sizes itself (the composer grows with the thought) is placed again.
    if (event->type() == QEvent::Resize
        && (watched == layer(Layer::RootComposer) || watched == layer(Layer::KeyEntry)))
        QTimer::singleShot(0, this, &SessionView::placeOwnSized);
    return QWidget::eventFilter(watched, event);
}

void SessionView::refresh()
{
    for (auto it = m_layers.begin(); it != m_layers.end(); ++it) {
        const bool show = shows(it.key());
        // Keys go back to the table when the layer that held them leaves (the composer,
        // once the starting thought is on the table).
        if (!show) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && (focus == it.value() || it.value()->isAncestorOf(focus))) {
                focus->clearFocus();
                if (QWidget* canvas = layer(Layer::Canvas))
                    canvas->setFocus(Qt::OtherFocusReason);
            }
        }
        // Visibility follows shows() for each layer on every refresh.
        it.value()->setVisible(show);
    }
    placeOwnSized();
}

void SessionView::placeOwnSized()
{
    if (QWidget* composer = layer(Layer::RootComposer)) {
        const QSize size = composer->size();
        // The composer is centred: a 400×200 composer in an 800×600 view goes to (200, 200).
        composer->move((width() - size.width()) / 2, (height() - size.height()) / 2);
    }
    QWidget* card = layer(Layer::KeyEntry);
    const auto root = rootOnScreen();
    // The key-entry card is placed only when it exists and the session has a root on screen.
    if (!card || !root || !m_session)
        return;
    const QSize size = card->size();
    const QPointF centre = keyEntryCentre(*root, m_session->view().viewport());
    // Rounded so the card's centre lies on the computed point.
    card->setGeometry(QRect(
        QPoint(qRound(centre.x() - size.width() / 2.0), qRound(centre.y() - size.height() / 2.0)), size));
}

ProjectSession* SessionView::session() const
{
    return m_session;
}

} // namespace qh
