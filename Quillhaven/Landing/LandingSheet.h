#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Landing/LandingStyle.h"
#include "Model/Landing.h"
#include "Session/OpenDeckPointer.h"
#include "Support/SessionClock.h"

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace qh {

class LandingReader;
class TextAction;

// The paper sheet over the table that shows one landed document: read, copied as
// Markdown, edited (the session's editingLanding), saved as a Markdown file, printed,
// deleted or closed. It covers the whole area; the card in its middle is 580 wide.
// Every change goes through the session.
class LandingSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double sheetWidth = 580;
    static constexpr double minimumEditHeight = 420;
    // The room kept above and below the card, and the least its content shrinks to.
    static constexpr double sheetMargin = 120;
    static constexpr double smallestRoom = 320;

    // What the sheet asks of the desktop: where to save a file (nothing when cancelled),
    // a modal alert, and printing (a print dialog, then the pages).
    struct Desk {
        std::function<std::optional<QString>(const QString& name)> chooseMarkdownFile;
        std::function<void(const QString& message, const QString& detail)> alert;
        std::function<void(const Landing& landing, QWidget* parent)> print;
    };

    LandingSheet(OpenDeck& session, const QUuid& landingID, const DeckTheme& theme, const LandingStyle& style,
        Desk desk, QWidget* parent = nullptr);
    ~LandingSheet() override;

    const QUuid& landingID() const { return m_landingID; }

    // The content area's height in an area `areaHeight` tall: the room left by the
    // margins and the footer, and no more than the content needs (at least 420 while
    // editing).
    static double contentAreaHeight(
        double areaHeight, double footerHeight, double contentHeight, bool editing);
    QRectF cardRect() const;
    bool copied() const { return m_copied; }
    // How far the sheet is presented, 0 to 1: the scrim's strength, the card's scale (0.97
    // to 1), drop (24 points to none) and opacity. It rises as the sheet appears and falls
    // as it closes; under Reduce Motion it is 1 at once.
    double shownAmount() const;
    bool moving() const;

    // The footer's actions, as the buttons do them.
    void copyMarkdown();
    void exportDocument();
    void printDocument();
    void close();
    void cancelEditing();

    // The editors, for the tests.
    QLineEdit* titleField() const { return m_titleField; }
    QPlainTextEdit* textEditor() const { return m_textEditor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<Landing> stored() const;
    void editingChanged();
    void buildFooter();
    void relayout();
    // Moves between hidden and shown with the card painted from a picture of itself.
    void present(bool shown);
    void paintCard(QPainter& painter, const QRectF& card);

    OpenDeckPointer m_session;
    QUuid m_landingID;
    DeckTheme m_theme;
    LandingStyle m_style;
    Desk m_desk;
    bool m_copied = false;
    bool m_closing = false;
    bool m_wasEditing = false;
    double m_contentHeight = 400;
    QString m_title;
    QString m_markdown;

    QScrollArea* m_scroll = nullptr;
    LandingReader* m_reader = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_titleField = nullptr;
    QPlainTextEdit* m_textEditor = nullptr;
    QWidget* m_footer = nullptr;
    TextAction* m_copy = nullptr;
    std::unique_ptr<SessionClock::Wait> m_closeWait;
    QVariantAnimation m_motion;
    QPixmap m_cardPicture; // the card while it moves
    bool m_appeared = false;
    bool m_grabbing = false;
};

} // namespace qh
