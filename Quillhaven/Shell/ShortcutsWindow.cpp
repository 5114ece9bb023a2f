/*
 * Shows a fixed-width window listing keyboard and pointer shortcuts: key caps beside wrapped
 * descriptions, drawn over the theme's canvas and grain. The inner List lays out a static set of
 * rows. Its frames method computes each row's cap and description rectangles for a given width,
 * and heightAt and paintEvent both reuse it, so the measured height and the painted rows agree.
 * The window puts the list in a scroll area, sizes itself to the list's height within the screen,
 * and turns navigation keys into scroll-bar actions. The window and the list each paint with their
 * own copy of the theme, so setTheme must reach both.
 */
#include "Shell/ShortcutsWindow.h"

#include "Controls/RaisedTile.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/GrainTexture.h"
#include "Shell/WindowCloseKeys.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qh {

namespace {

// Measures the text wrapped to the given width with an effectively unbounded height, so the result
// is as tall as all the lines. Its width can come out narrower than the one given when the lines
// are short.
QRectF wrapped(const QFont& font, const QString& text, qreal width)
{
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
}

} // namespace

// The heading and the rows, painted; as tall as its content at its width.
class ShortcutsWindow::List final : public QWidget {
public:
    explicit List(const DeckTheme& theme)
        : m_theme(theme)
    {
        // The scroller reads the height for a width from the size policy: without the
        // flag it squeezes the list into the window and the last rows are cut off.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setTheme(const DeckTheme& theme)
    {
        m_theme = theme;
        update();
    }

    // The heading line plus the gap below it; the rows start this far below the top inset.
    qreal headingHeight() const { return QFontMetricsF(m_look.heading).height() + m_look.headingBelow; }

    QList<RowFrames> frames(qreal width) const
    {
        QList<RowFrames> frames;
        // Descriptions start after the inset, the fixed key column and the gap, so they all line
        // up whatever their caps' widths.
        const qreal descriptionLeft = m_look.inset + m_look.keyColumn + m_look.apart;
        // Floored at 40, so a very narrow list still wraps its descriptions into a positive width.
        const qreal descriptionWidth = std::max<qreal>(40, width - m_look.inset - descriptionLeft);
        // Cap text wraps within the key column less the padding on both sides. Each cap's width
        // then follows its own text, so short keys get narrow caps.
        const qreal capWidth = m_look.keyColumn - 2 * m_look.capPad.width();
        qreal y = m_look.inset + headingHeight();
        for (const Row& row : rows()) {
            // lineRoom is added before each row and again after it, so neighbouring rows stand two
            // lineRooms apart.
            y += m_look.lineRoom;
            const QRectF capText = wrapped(m_look.cap, row.first, capWidth);
            const QRectF cap(m_look.inset, y, capText.width() + 2 * m_look.capPad.width(),
                capText.height() + 2 * m_look.capPad.height());
            const QRectF text = wrapped(m_look.description, row.second, descriptionWidth);
            // The description's first line stands on the cap's first baseline.
            const QRectF description(
                descriptionLeft, y + m_look.capPad.height(), descriptionWidth, text.height());
            frames.append({ cap, description });
            // The next row starts below whichever of the cap and the description reaches lower, so
            // a long description pushes the following rows down.
            y = std::max(cap.bottom(), description.bottom()) + m_look.lineRoom;
        }
        return frames;
    }

    int heightAt(int width) const
    {
        const auto all = frames(width);
        // With no rows, the bottom is the foot of the heading, without the gap below it.
        qreal bottom = m_look.inset + headingHeight() - m_look.headingBelow;
        if (!all.isEmpty())
            bottom = std::max(all.last().cap.bottom(), all.last().description.bottom()) + m_look.lineRoom;
        // Adds the bottom inset, then rounds up so no fraction of the last line is cut off.
        return int(std::ceil(bottom + m_look.inset));
    }

    QSize sizeHint() const override { return QSize(m_look.windowWidth, heightAt(m_look.windowWidth)); }
    QSize minimumSizeHint() const override
    {
        // The minimum height is the full content height at the current width, or at the window
        // width before the first layout. The list is therefore never laid out shorter than its
        // rows.
        return QSize(0, heightAt(width() > 0 ? width() : m_look.windowWidth));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(m_look.heading);
        painter.setPen(m_theme.ink);
        // The heading box is headingHeight tall, which matches where frames starts the first row.
        painter.drawText(QRectF(m_look.inset, m_look.inset, width() - 2 * m_look.inset, headingHeight()),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Keyboard"));
        // These are the same frames heightAt measured, computed for the current width.
        const auto all = frames(width());
        for (int i = 0; i < all.size(); ++i) {
            const RowFrames& frame = all[i];
            RaisedTile(m_theme, 6).paint(painter, frame.cap);
            painter.setFont(m_look.cap);
            painter.setPen(m_theme.ink);
            // The text is inset by the same padding that frames added around the measured text, so
            // it wraps at the width it was measured at.
            painter.drawText(frame.cap.adjusted(m_look.capPad.width(), m_look.capPad.height(),
                                 -m_look.capPad.width(), -m_look.capPad.height()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rows()[i].first);
            painter.setFont(m_look.description);
            painter.setPen(m_theme.body);
            painter.drawText(
                frame.description, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rows()[i].second);
        }
    }

private:
    DeckTheme m_theme;
    // A default-constructed Style holds the fonts and spacings that measuring and painting share.
    ShortcutsWindow::Style m_look;
};

ShortcutsWindow::ShortcutsWindow(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_theme(theme)
    , m_list(new List(theme))
    , m_scroller(new QScrollArea)
{
    setWindowTitle(QStringLiteral("Keyboard"));
    // paintEvent fills the whole rect, so Qt needn't clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroller->setFrameShape(QFrame::NoFrame);
    // The list is stretched to the viewport's width and its height follows heightForWidth. With
    // the horizontal bar off, descriptions wrap instead of scrolling sideways.
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the list leave their backgrounds unpainted, so the window's canvas and
    // grain show through.
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    // As tall as the list, unless the screen is shorter: then the list scrolls.
    int height = m_list->heightAt(m_look.windowWidth);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() - 80);
    // Never shorter than 120, even on a very small screen.
    setFixedSize(m_look.windowWidth, std::max(height, 120));
    // The keys reach the scroller, which pages and steps; Home and End come back here.
    setFocusProxy(m_scroller);
    m_scroller->setFocusPolicy(Qt::StrongFocus);
    m_scroller->setFocus(Qt::OtherFocusReason);
    new WindowCloseKeys(this);
}

void ShortcutsWindow::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = m_scroller->verticalScrollBar();
    // Each handled key moves the vertical scroll bar and goes no further; Space pages down like
    // Page Down. Any other key goes to QWidget's own handler.
    switch (event->key()) {
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QWidget* ShortcutsWindow::list() const
{
    return m_list;
}

QList<ShortcutsWindow::RowFrames> ShortcutsWindow::rowFrames() const
{
    // Before the list has been laid out its width is 0, so the frames are computed at the fixed
    // window width instead.
    return m_list->frames(m_list->width() > 0 ? m_list->width() : m_look.windowWidth);
}

const QList<ShortcutsWindow::Row>& ShortcutsWindow::rows()
{
    // A function-local static, built on the first call and shared after that. Each pair is the
    // keys shown on the cap and the description beside them.
    static const QList<Row> rows {
        { QStringLiteral("Start typing"), QStringLiteral("Write your first thought, then Return") },
        { QStringLiteral("1 – 4"), QStringLiteral("Walk through a door on the selected card") },
        { QStringLiteral("↑ ↓ · Return"), QStringLiteral("Highlight a door · walk through it") },
        { QStringLiteral("Alt+click · Alt+Return · Alt+1–6"),
            QStringLiteral("Think harder: deal that door with the deeper model") },
        { QStringLiteral("← · →"), QStringLiteral("Back to the parent · to the newest card after this one") },
        { QStringLiteral("Ctrl+click · Ctrl+Return · Ctrl+1–6"),
            QStringLiteral("Look it up: deal that door grounded in a web search") },
        { QStringLiteral("W"), QStringLiteral("Check the selected card against the web") },
        { QStringLiteral("Alt+← ↑ → ↓"), QStringLiteral("Move to the nearest card in that direction") },
        { QStringLiteral("Return (no door)"), QStringLiteral("Open the selected card") },
        { QStringLiteral("N"), QStringLiteral("Turn the card over to your notes") },
        { QStringLiteral("K"), QStringLiteral("Keep (fold the corner)") },
        { QStringLiteral("D · G · S"), QStringLiteral("Decision · Ground rule · Set aside") },
        { QStringLiteral("C"), QStringLiteral("Collapse or expand the branch") },
        { QStringLiteral("F"), QStringLiteral("Frame this branch") },
        { QStringLiteral("R"), QStringLiteral("Reply with your own card") },
        { QStringLiteral("+"), QStringLiteral("Add your own door") },
        { QStringLiteral("Shift+N or double-click"), QStringLiteral("Write a new card") },
        { QStringLiteral("Ctrl+Shift+R"), QStringLiteral("Replay how you got here") },
        { QStringLiteral("Shift+click or Shift+drag"), QStringLiteral("Select several cards") },
        { QStringLiteral("Ctrl+A · Backspace"), QStringLiteral("Select all cards · delete the selection") },
        { QStringLiteral("Alt+drag"), QStringLiteral("Move a card with everything after it") },
        { QStringLiteral("Ctrl+D"), QStringLiteral("My Deck") },
        { QStringLiteral("Ctrl+F"), QStringLiteral("Search") },
        { QStringLiteral("Ctrl+L"), QStringLiteral("Connect two selected cards") },
        { QStringLiteral("Ctrl+Shift+M"), QStringLiteral("Make sense of the selection") },
        { QStringLiteral("Ctrl+Shift+L"), QStringLiteral("Land this: turn kept cards into a document") },
        { QStringLiteral("Ctrl+Shift+O · drop a file or link"),
            QStringLiteral("Add a source to think with") },
        { QStringLiteral("The dock"),
            QStringLiteral("Every tool at the bottom of the table; hover one to see its shortcut") },
        { QStringLiteral("Pointer"),
            QStringLiteral(
                "Arrow on the table · open hand on a card (drag it) · pointing hand on a door or button") },
        { QStringLiteral("Ctrl+0 · Ctrl+= · Ctrl+−"), QStringLiteral("Actual size · zoom in · zoom out") },
        { QStringLiteral("Ctrl+9"), QStringLiteral("See the whole project") },
        { QStringLiteral("Ctrl+Z · Ctrl+Shift+Z"), QStringLiteral("Undo · Redo") },
        { QStringLiteral("Esc"), QStringLiteral("Close, or clear the selection") },
    };
    return rows;
}

void ShortcutsWindow::setTheme(const DeckTheme& theme)
{
    // The window and the list each keep a copy of the theme, so both are updated and repainted.
    m_theme = theme;
    m_list->setTheme(theme);
    update();
}

void ShortcutsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The canvas colour goes down first, then the grain, using the theme's darkness flag.
    painter.fillRect(rect(), m_theme.canvas);
    GrainTexture::overlay(painter, QRectF(rect()), m_theme.grain, m_theme.isDark);
}

} // namespace qh
