#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/Forward.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qh {

class BuildQuestions;
class Preferences;

// What the main window shows while a deck is open: every layer of the deck stacked in one
// fixed order, each shown exactly while a field of the session says so. The view owns no
// behaviour of the deck. A layer widget fills the view and takes the pointer only where it
// draws (layers that leave parts of the view to the ones below set a mask), except the
// two that size themselves: the composer, centred, and the key-entry card under the
// starting card.
//
// The session is held weakly: a view whose session is gone shows only what it holds.
class SessionView final : public QWidget {
    Q_OBJECT

public:
    // Back to front. The build questions dim the whole window, so they lie over everything
    // else it shows, the chrome and the thinking panel included: a click anywhere outside
    // the question's card is a click on its backdrop, never on what lies under it.
    enum class Layer {
        Canvas,
        RootComposer,
        KeyEntry,
        OpenCard,
        DeckLayer,
        LandingSheet,
        LandingProgress,
        ChromeShade,
        Chrome,
        ThinkingPanel,
        BuildConsent,
        PathChoice,
    };

    SessionView(
        ProjectSession& session, Preferences& prefs, const DeckTheme& theme, QWidget* parent = nullptr);
    ~SessionView() override;

    ProjectSession* session() const;
    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);

    // Every layer, back to front.
    static const QList<Layer>& stackingOrder();

    // Puts `widget` in the layer's place (the view owns it; a previous one is deleted).
    void setLayer(Layer layer, QWidget* widget);
    QWidget* layer(Layer layer) const { return m_layers.value(layer); }
    // The build questions held for the person: the consent and path layers show while
    // one of them is this deck's.
    void setBuildQuestions(const BuildQuestions* questions);

    // Whether the session asks for the layer now.
    bool shows(Layer layer) const;

    // The centre of the key-entry card: under the starting card's rectangle on screen,
    // 130 points below its bottom edge, but no lower than the viewport's height − 160.
    static QPointF keyEntryCentre(const QRectF& rootOnScreen, const QSizeF& viewport);
    // The starting card's rectangle on screen; none while the deck has none.
    std::optional<QRectF> rootOnScreen() const;

    // The layers that size themselves; the others fill the view.
    static bool ownSized(Layer layer);

    static constexpr qreal keyEntryGap = 130;
    static constexpr qreal keyEntryFloor = 160;

Q_SIGNALS:
    // The settings came to allow a model request: a model became usable.
    void modelBecameReady();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Centres the composer and puts the key-entry card under the starting card.
    void placeOwnSized();

    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    QHash<Layer, QWidget*> m_layers;
    QPointer<const BuildQuestions> m_questions;
};

} // namespace qh
