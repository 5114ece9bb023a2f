#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"
#include "Session/Motion.h"
#include "Session/OpenDeckPointer.h"
#include "Store/CardSearchHit.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QLineEdit;

namespace qh {

class AppModel;
class PaperPopover;
class SearchResults;

// The search field beside the chrome's search button, shown while the session's search is
// open. While it holds any text a popover under it lists the open deck's matches (at once,
// as the session finds them) and, from two characters, the matches in other decks (when
// the library answers; a newer key supersedes the older search). The arrows move the
// highlight over the deck's rows and on over the other decks' rows below them; Return
// reveals the highlighted card, or opens the other deck at it; Escape closes the search.
// The popover neither grabs nor takes focus, so typing stays in the field.
class SearchControl : public QWidget {
    Q_OBJECT

public:
    SearchControl(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent = nullptr);
    ~SearchControl() override;

    void setTheme(const DeckTheme& theme);

    QLineEdit* field() const { return m_field; }
    // The list while the popover shows.
    SearchResults* results() const;
    int index() const { return m_index; }
    const QList<CardSearchHit>& elsewhere() const { return m_elsewhere; }

    // The rules of the list, apart from any widget.
    static QList<Card> inDeckResults(const QList<Card>& matches);
    static int indexAfterDown(int index, qsizetype resultCount);
    static int indexAfterUp(int index);
    // Whether a query is long enough to search the other decks: two user-perceived
    // characters, the query untrimmed.
    static bool searchesElsewhere(const QString& query);
    // The library's hits with the open deck's left out, at most the rows shown.
    static QList<CardSearchHit> otherDeckRows(const QList<CardSearchHit>& hits, const QUuid& openDeck);

    // How far the field is in: 0 out past the right edge and unseen, 1 in place.
    double shown() const { return m_shown; }
    bool isSliding() const { return m_slide != nullptr; }

    static constexpr int maxInDeckRows = 12;
    static constexpr int fieldWidth = 200;
    static constexpr int gap = 6; // between the button and the field

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followOpen(const Motion& motion);
    // Moves the field in (1) or out (0) with the motion of the change that asked.
    void slideTo(double target, const Motion& motion);
    void applyShown(double shown);
    void placeField();
    void followQuery();
    void followList();
    // Reveals the deck's row at `index`, or opens the other deck at the row it reaches past
    // the deck's rows; nothing past both.
    void jump(int index);
    void openElsewhere(const CardSearchHit& hit);

    AppModel& m_app;
    OpenDeckPointer m_session;
    DeckTheme m_theme;
    QLineEdit* m_field = nullptr;
    QPointer<PaperPopover> m_popover;
    int m_index = 0;
    QList<CardSearchHit> m_elsewhere;
    double m_shown = 0;
    QPointer<QVariantAnimation> m_slide;
};

} // namespace qh
