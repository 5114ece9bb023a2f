/*
 * Fills the window when the library fails to open. It paints the canvas background and centres a
 * PaperPanel holding a fixed 500px column: a logo and title, the model's message, a reassurance,
 * and four buttons. Each button makes one AppModel call, and starting fresh first asks for
 * confirmation. dress applies the theme's colours to the logo and labels. placePanel fixes the
 * wrapped labels and the column to the heights they need and centres the panel with its shadow
 * margins. placePanel runs at construction, on each new message and on each resize.
 */
#include "Chrome/LibraryProblemView.h"

#include "App/AppModel.h"
#include "Canvas/CanvasBackground.h"
#include "Controls/PaperPanel.h"
#include "Controls/SoftButton.h"
#include "Controls/ThemedLogo.h"
#include "Design/Brand/Brand.h"
#include "Export/FileReveal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// The brand mark beside the title, in the style of the theme's darkness.
class ProblemLogo : public QWidget {
public:
    explicit ProblemLogo(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(28, 28);
    }

    void setTheme(const DeckTheme& theme)
    {
        m_theme = theme;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        themedLogo(m_theme, m_theme.ink).paint(painter, QRectF(rect()));
    }

private:
    DeckTheme m_theme;
};

// Sets both text roles so the colour holds whichever one the label paints with.
void colourText(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

// Plain text format shows the model's sentence literally, not as rich text. A Minimum vertical
// policy keeps the label from shrinking below its hint.
QLabel* wrappedLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

LibraryProblemView::LibraryProblemView(
    AppModel& app, const QString& message, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_theme(theme)
{
    // paintEvent covers the whole rectangle with the background, so Qt is told not to erase it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The column has no parent here. It is handed to the PaperPanel below and read back later
    // through m_panel->content().
    auto* content = new QWidget;
    content->setFixedWidth(columnWidth);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(26, 26, 26, 26);
    stack->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_logo = new ProblemLogo(content);
    m_title = new QLabel(QStringLiteral("Your library didn't open"), content);
    m_title->setFont(Brand::display(22));
    titleRow->addWidget(m_logo);
    titleRow->addWidget(m_title, 1);
    stack->addLayout(titleRow);

    m_message = wrappedLabel(message, Brand::text(13.5, FontWeight::Regular, false), content);
    // The sentence may be what the person needs to pass on: it can be selected and copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack->addWidget(m_message);
    m_reassurance = wrappedLabel(QStringLiteral("Nothing has been changed or deleted. If another copy of "
                                                "Quillhaven is open, quit it and try again. If your disk is "
                                                "full, free some space first."),
        Brand::text(12.5, FontWeight::Regular, false), content);
    stack->addWidget(m_reassurance);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->setContentsMargins(0, 4, 0, 0);
    m_tryAgain = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Try Again"), theme, content);
    m_reveal
        = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Show in File Manager"), theme, content);
    m_startFresh = new SoftButton(
        SoftButton::Kind::Quiet, QStringLiteral("Start a New Library\u2026"), theme, content);
    buttons->addWidget(m_tryAgain);
    buttons->addWidget(m_reveal);
    // The spacing and stretch push the start-fresh button to the far right, away from the two main
    // actions.
    buttons->addSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(m_startFresh);
    stack->addLayout(buttons);
    m_restore = new SoftButton(
        SoftButton::Kind::Secondary, QStringLiteral("Restore a Library Backup\u2026"), theme, content);
    stack->addWidget(m_restore, 0, Qt::AlignLeft);

    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] { m_app.retryLibrary(); });
    // The library file selected in its folder; the folder alone when the file is gone.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { FileReveal::show(m_app.libraryPath()); });
    connect(m_startFresh, &QAbstractButton::clicked, this, &LibraryProblemView::startFresh);
    connect(m_restore, &QAbstractButton::clicked, this, [this] { m_app.restoreLibraryBackup(); });

    m_panel = new PaperPanel(theme, 18, content, this);
    // The colours are applied before the first layout pass.
    dress();
    placePanel();
}

void LibraryProblemView::setMessage(const QString& message)
{
    m_message->setText(message);
    placePanel();
}

void LibraryProblemView::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_panel->setTheme(theme);
    // All four buttons take the new theme before the labels are recoloured.
    for (SoftButton* button : { m_tryAgain, m_reveal, m_startFresh, m_restore })
        button->setTheme(theme);
    dress();
    update();
}

void LibraryProblemView::dress()
{
    static_cast<ProblemLogo*>(m_logo)->setTheme(m_theme);
    colourText(m_title, m_theme.ink);
    colourText(m_message, m_theme.body);
    colourText(m_reassurance, m_theme.muted);
}

void LibraryProblemView::startFresh()
{
    const bool confirmed = m_app.prompts().confirm(QStringLiteral("Start a new library?"),
        QStringLiteral("The library that won't open is renamed and kept next to the new one, untouched, so "
                       "nothing is lost."),
        QStringLiteral("Set It Aside and Start Fresh"));
    // Only a confirmed prompt starts a new library. Declining does nothing.
    if (confirmed)
        m_app.startNewLibrary();
}

void LibraryProblemView::placePanel()
{
    // The wrapped texts take the height they need in the column, so the panel grows with
    // a long message rather than cutting it.
    const int textWidth = columnWidth - 2 * 26;
    for (QLabel* label : { m_message, m_reassurance })
        label->setFixedHeight(label->heightForWidth(textWidth));
    QWidget* content = m_panel->content();
    // The layout is invalidated and reactivated so its size hint reflects the labels' new fixed
    // heights.
    content->layout()->invalidate();
    content->layout()->activate();
    const int contentHeight = content->layout()->sizeHint().height();
    content->setFixedHeight(contentHeight);
    const QMargins room = PaperPanel::shadowMargins();
    // The panel is the column plus the shadow margins on every side. With 10px margins all round,
    // for example, a 300px-tall column gives a 520 × 320 panel.
    const QSize size(columnWidth + room.left() + room.right(), contentHeight + room.top() + room.bottom());
    // The panel is centred with integer division. When the view is smaller than the panel, the
    // offsets go negative and the overflow is clipped evenly on both sides.
    m_panel->setGeometry(
        (width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void LibraryProblemView::resizeEvent(QResizeEvent*)
{
    // Keeps the panel centred as the window resizes.
    placePanel();
}

void LibraryProblemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CanvasBackground::paint(painter, QRectF(rect()), m_theme);
}

} // namespace qh
