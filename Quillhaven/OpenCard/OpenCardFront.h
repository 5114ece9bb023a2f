#pragma once

#include "BuildUI/BuildDetail.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qh {

class AddDoorField;
class BuildDetail;
class BuildCommands;
class BuildState;
class CardStatusStrip;
class Favicons;
class OpenedCard;
class SelectableText;
struct Card;

// The reading side of an open card: the path to it as crumbs, its marks and warnings,
// its kicker, title and body,
// its elaboration with "Say more", the web pages behind it, its doors, a door of the
// person's own, and the row that turns it over.
class OpenCardFront final : public QWidget {
public:
    explicit OpenCardFront(OpenedCard& opened);

    // Follows the open card and the session's busy marks.
    void refresh();
    // An edited starting thought deals the deck afresh; nothing when it is blank.
    void submitStartingThought(const QString& text);
    // The own door is offered only with 1 to 5 doors.
    static bool offersOwnDoor(int doorCount) { return doorCount >= 1 && doorCount <= 5; }

    // What the elaboration block holds: above, the elaboration with its "Think harder
    // about this" row (and "Look it up" until a look-up has run); below, the busy line,
    // or the row that asks for it.
    struct Elaboration {
        bool text = false;
        bool thinkHarder = false;
        bool thinkHarderLookUp = false;
        QString busyLine; // empty: none
        QString sayMore; // "Say more", "Answer this", or empty: no row
        bool sayMoreLookUp = false;
        bool operator==(const Elaboration&) const = default;
    };
    static Elaboration elaborationOf(const Card& card, bool busy, bool webResearching, bool lookUpOffered);

    bool addingDoor() const { return m_addingDoor; }
    void setAddingDoor(bool on);
    SelectableText* titleText() const { return m_title; }
    SelectableText* bodyText() const { return m_body; }
    QWidget* crumbs() const { return m_crumbs; }
    // A build card's run, told whole; none on other cards.
    BuildDetail* buildDetail() const { return m_detail; }
    // The live builds the build detail follows.
    void setBuildState(const BuildState* builds);
    // Makes an opened build card's live page.
    void setPagePaneMaker(BuildDetail::PagePaneMaker maker);
    // Where the build detail's actions go; none runs them.
    void setBuildCommands(BuildCommands* commands);
    // The card's marks and warnings above the kicker; hidden on a card with none.
    CardStatusStrip* statusStrip() const { return m_strip; }
    QWidget* doors() const { return m_doors; }
    // Where the web pages behind the card show, as numbered tiles.
    QWidget* sourceSpot() const { return m_sources; }
    // The site icons of the tiles; none shows monograms.
    void setFavicons(Favicons* favicons);

private:
    void rebuildCrumbs();
    void rebuildDoors();
    void rebuildElaboration();
    void rebuildSources();
    void addEndingFooter(QVBoxLayout& column);
    void showBuildDetail();
    // The build detail made again for what it is handed now.
    void remakeBuildDetail();
    // Read as each press starts.
    std::function<bool()> reduceMotion() const;

    OpenedCard& m_opened;
    QWidget* m_crumbs = nullptr;
    BuildDetail* m_detail = nullptr;
    int m_buildSpot = 0; // where the detail goes in the column
    QPointer<const BuildState> m_builds;
    BuildDetail::PagePaneMaker m_pagePane;
    BuildCommands* m_commands = nullptr;
    QWidget* m_stripRow = nullptr;
    CardStatusStrip* m_strip = nullptr;
    QWidget* m_kicker = nullptr;
    SelectableText* m_title = nullptr;
    SelectableText* m_body = nullptr;
    QWidget* m_elaboration = nullptr;
    QWidget* m_sources = nullptr;
    QPointer<Favicons> m_favicons;
    QWidget* m_doors = nullptr;
    bool m_addingDoor = false;
    QString m_shownState;
};

} // namespace qh
