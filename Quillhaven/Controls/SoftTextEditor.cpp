/*
 * Places a frameless QTextEdit inside a painted FocusWell. The widget paints the well, inset by
 * the glow room; resizeEvent places the editor a further padding inside it; and an event filter on
 * the editor reports focus changes to the well. The editor's own scroll bars are hidden, and an
 * OverlayScroller provides the knob. m_settingText keeps text loaded through setText() from being
 * reported as an edit.
 */
#include "Controls/SoftTextEditor.h"

#include "Controls/OverlayScroller.h"
#include "Controls/PaperLayers.h"
#include "Controls/PlainText.h"
#include "Design/Brand/Brand.h"

#include <QEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace qh {

namespace {

// The margin kept around the well so its focus glow has room to spread.
constexpr qreal editorRoom = FocusWell::glowRoom;

} // namespace

SoftTextEditor::SoftTextEditor(const DeckTheme& theme, qreal minHeight, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_minHeight(minHeight)
    , m_edit(new QTextEdit(this))
    , m_well(this, wellRadius)
    , m_scroller(new OverlayScroller(m_edit, QColor()))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pastes and drops arrive as plain text only.
    m_edit->setAcceptRichText(false);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent viewport lets the painted well show through, and a zero document margin makes
    // the text start exactly at the padding.
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->document()->setDocumentMargin(0);
    // The filter is installed so the well learns when focus moves.
    m_edit->installEventFilter(this);
    // Focusing the whole widget focuses the inner editor instead.
    setFocusProxy(m_edit);
    styleEditor();
    spaceLines();
    // textChanged also fires for programmatic loads, hence the guard.
    connect(m_edit, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(text());
    });
}

QFont SoftTextEditor::textFont()
{
    return Brand::text(13, FontWeight::Medium, false);
}

void SoftTextEditor::styleEditor()
{
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, m_theme.ink);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    m_edit->setFont(textFont());
    // The overlay knob is drawn in the ink, faded.
    m_scroller->setColor(PaperLayers::faded(m_theme.ink, 0.35));
}

void SoftTextEditor::spaceLines()
{
    // New paragraphs take the format of the one they split from, so setting it once over
    // the whole text keeps every line 3 apart.
    QTextCursor all(m_edit->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
}

QString SoftTextEditor::text() const
{
    return PlainText::of(*m_edit->document());
}

void SoftTextEditor::setText(const QString& text)
{
    // Equal text returns early, so a caller echoing back what textEdited reported does not reset
    // the cursor or the undo history.
    if (text == this->text())
        return;
    // The guard is raised before setPlainText(), which fires textChanged at once, and is held
    // through spaceLines(), whose format change also alters the document.
    m_settingText = true;
    m_edit->setPlainText(text);
    // Undo is off while the spacing is applied, so that format change is never recorded as a step
    // the person could undo.
    m_edit->document()->setUndoRedoEnabled(false);
    spaceLines();
    m_edit->document()->setUndoRedoEnabled(true);
    // A loaded text is read from its beginning, not from wherever it ends.
    m_edit->moveCursor(QTextCursor::Start);
    m_settingText = false;
}

void SoftTextEditor::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    // The text carries no colour of its own: it is drawn in the palette's ink.
    styleEditor();
    update();
}

void SoftTextEditor::setMinHeight(qreal minHeight)
{
    m_minHeight = minHeight;
    updateGeometry();
}

QRectF SoftTextEditor::wellRect() const
{
    return QRectF(rect()).adjusted(editorRoom, editorRoom, -editorRoom, -editorRoom);
}

QSize SoftTextEditor::sizeHint() const
{
    // A width of 320, and a height of the minimum plus the glow room above and below.
    return { 320, int(std::ceil(m_minHeight + 2 * editorRoom)) };
}

QSize SoftTextEditor::minimumSizeHint() const
{
    // Room for the glow, the padding and 40 points of text across; the height is the same as the
    // size hint's.
    return { int(2 * (editorRoom + padding)) + 40, int(std::ceil(m_minHeight + 2 * editorRoom)) };
}

void SoftTextEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editor sits inside the well, inset by the padding on every side; toAlignedRect() rounds
    // outward to whole pixels.
    m_edit->setGeometry(wellRect().adjusted(padding, padding, -padding, -padding).toAlignedRect());
}

bool SoftTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_well.setFocused(m_edit->hasFocus());
    return QWidget::eventFilter(watched, event);
}

void SoftTextEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the well is painted here; the child editor draws the text over it.
    m_well.paint(painter, wellRect(), m_theme);
}

} // namespace qh
