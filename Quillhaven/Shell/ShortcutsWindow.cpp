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

constexpr qreal capPadX = 7;
constexpr qreal capPadY = 3;
constexpr qreal lineRoom = 4;
constexpr qreal headingBelow = 14;

QFont capFont()
{
    return Brand::text(12, FontWeight::Bold, false);
}

QFont descriptionFont()
{
    return Brand::text(12.5, FontWeight::Medium, false);
}

QFont headingFont()
{
    return Brand::display(22);
}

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

    static qreal headingHeight() { return QFontMetricsF(headingFont()).height() + headingBelow; }

    QList<RowFrames> frames(qreal width) const
    {
        QList<RowFrames> frames;
        const qreal descriptionLeft = inset + keyColumn + apart;
        const qreal descriptionWidth = std::max<qreal>(40, width - inset - descriptionLeft);
        const qreal capWidth = keyColumn - 2 * capPadX;
        qreal y = inset + headingHeight();
        for (const Row& row : rows()) {
            y += lineRoom;
            const QRectF capText = wrapped(capFont(), row.first, capWidth);
            const QRectF cap(inset, y, capText.width() + 2 * capPadX, capText.height() + 2 * capPadY);
            const QRectF text = wrapped(descriptionFont(), row.second, descriptionWidth);
            // The description's first line stands on the cap's first baseline.
            const QRectF description(descriptionLeft, y + capPadY, descriptionWidth, text.height());
            frames.append({ cap, description });
            y = std::max(cap.bottom(), description.bottom()) + lineRoom;
        }
        return frames;
    }

    int heightAt(int width) const
    {
        const auto all = frames(width);
        qreal bottom = inset + headingHeight() - headingBelow;
        if (!all.isEmpty())
            bottom = std::max(all.last().cap.bottom(), all.last().description.bottom()) + lineRoom;
        return int(std::ceil(bottom + inset));
    }

    QSize sizeHint() const override
    {
        return QSize(ShortcutsWindow::windowWidth, heightAt(ShortcutsWindow::windowWidth));
    }
    QSize minimumSizeHint() const override { return QSize(0, heightAt(width() > 0 ? width() : windowWidth)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(headingFont());
        painter.setPen(m_theme.ink);
        painter.drawText(QRectF(inset, inset, width() - 2 * inset, headingHeight()),
            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Keyboard"));
        const auto all = frames(width());
        for (int i = 0; i < all.size(); ++i) {
            const RowFrames& frame = all[i];
            RaisedTile(m_theme, 6).paint(painter, frame.cap);
            painter.setFont(capFont());
            painter.setPen(m_theme.ink);
            painter.drawText(frame.cap.adjusted(capPadX, capPadY, -capPadX, -capPadY),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rows()[i].first);
            painter.setFont(descriptionFont());
            painter.setPen(m_theme.body);
            painter.drawText(
                frame.description, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rows()[i].second);
        }
    }

private:
    DeckTheme m_theme;
};

ShortcutsWindow::ShortcutsWindow(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_theme(theme)
    , m_list(new List(theme))
    , m_scroller(new QScrollArea)
{
    setWindowTitle(QStringLiteral("Keyboard"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroller);
    // As tall as the list, unless the screen is shorter: then the list scrolls.
    int height = m_list->heightAt(windowWidth);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() - 80);
    setFixedSize(windowWidth, std::max(height, 120));
    // The keys reach the scroller, which pages and steps; Home and End come back here.
    setFocusProxy(m_scroller);
    m_scroller->setFocusPolicy(Qt::StrongFocus);
    m_scroller->setFocus(Qt::OtherFocusReason);
    new WindowCloseKeys(this);
}

void ShortcutsWindow::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = m_scroller->verticalScrollBar();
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
    return m_list->frames(m_list->width() > 0 ? m_list->width() : windowWidth);
}

const QList<ShortcutsWindow::Row>& ShortcutsWindow::rows()
{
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
    m_theme = theme;
    m_list->setTheme(theme);
    update();
}

void ShortcutsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    GrainTexture::overlay(painter, QRectF(rect()), m_theme.grain, m_theme.isDark);
}

} // namespace qh
