/*
 * Shows one stored landing as a card on a scrim that covers the whole widget. The card holds
 * either a LandingReader in a scroll area or a title-and-text editor, with a footer of actions
 * below. The session holds the data: the landing is read back by ID through stored(), and edits
 * and deletions go through landings(). The editing flag lives in panels(), and its change signal
 * drives editingChanged, which saves or loads the draft, rebuilds the footer and calls relayout.
 * While m_motion runs, the children are hidden and paintEvent draws a grabbed picture of the card,
 * scaled and faded by shownAmount. Closing clears the open landing after closeDelay.
 */
#include "Landing/LandingSheet.h"

#include "Composer/TextAction.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/GrainTexture.h"
#include "Design/Paint/SoftShadow.h"
#include "Export/Exporter.h"
#include "Landing/LandingDocument.h"
#include "Landing/LandingReader.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionLandings.h"
#include "Support/FileReplace.h"
#include "Support/SessionClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

namespace {

const QString markdownHelp
    = QStringLiteral("Markdown: ## for a heading, - for a bullet, **bold**, *italic*.");

// Sets the font and text colours, and makes the base transparent so the card's paper shows behind
// the field.
void paintOn(QWidget& widget, const DeckTheme& theme, const QFont& font, const QColor& text)
{
    widget.setFont(font);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, theme.muted);
    widget.setPalette(palette);
}

} // namespace

LandingSheet::LandingSheet(OpenDeck& session, const QUuid& landingID, const DeckTheme& theme,
    const LandingStyle& style, Desk desk, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_landingID(landingID)
    , m_theme(theme)
    , m_style(style)
    , m_desk(std::move(desk))
{
    setFocusPolicy(Qt::StrongFocus);
    // If the landing is missing, the sheet starts with an empty title and text instead of failing.
    const Landing landing = stored().value_or(Landing {});
    m_title = landing.title;
    m_markdown = landing.markdown;

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The reader is kept at the card's width, so only vertical scrolling is needed.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_reader = new LandingReader(landing, session.project().name, theme, style);
    m_reader->setAutoFillBackground(false);
    m_scroll->setWidget(m_reader);
    // With widgetResizable and the reader's height-for-width, the reader takes the viewport's
    // width and the height it asks for.
    m_scroll->setWidgetResizable(true);
    // The paper shows through: the scroll area would fill the reader with the window colour.
    m_reader->setAutoFillBackground(false);
    QPalette clear = m_scroll->viewport()->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    m_scroll->viewport()->setPalette(clear);

    m_editor = new QWidget(this);
    auto* editorLayout = new QVBoxLayout(m_editor);
    // The title field stands where the reader's title stands.
    const int fieldPadding = style.footerPadding - 8;
    // The top margin is readerTop plus the kind row plus titleGap, so the field sits at the
    // reader's title line. With footerPadding 36, the 28-point side margin plus the 8-point text
    // margin puts the text at 36, the reader's sidePadding.
    editorLayout->setContentsMargins(fieldPadding,
        int(style.readerTop + LandingReader::kindRowHeight(style) + style.titleGap), fieldPadding, 12);
    editorLayout->setSpacing(0);
    m_titleField = new QLineEdit(m_editor);
    m_titleField->setFrame(false);
    m_titleField->setPlaceholderText(QStringLiteral("Title"));
    m_titleField->setTextMargins(8, 6, 8, 6);
    paintOn(*m_titleField, theme, style.title, theme.ink);
    m_textEditor = new QPlainTextEdit(m_editor);
    m_textEditor->setFrameShape(QFrame::NoFrame);
    m_textEditor->viewport()->setAutoFillBackground(false);
    m_textEditor->setContentsMargins(4, 8, 4, 8);
    m_textEditor->document()->setDocumentMargin(8);
    // Size 14 matches LandingReader::bodySize, so the text keeps its size when switching between
    // reading and editing.
    paintOn(*m_textEditor, theme, theme.bodyFont.fontAtSize(14), theme.body);
    auto* help = new QLabel(markdownHelp, m_editor);
    help->setTextFormat(Qt::PlainText);
    paintOn(*help, theme, Chrome::small(), theme.muted);
    editorLayout->addWidget(m_titleField);
    editorLayout->addSpacing(12);
    editorLayout->addWidget(m_textEditor, 1);
    editorLayout->addSpacing(8);
    editorLayout->addWidget(help);
    // Return in the title moves on to the text.
    connect(m_titleField, &QLineEdit::returnPressed, m_textEditor, [this] { m_textEditor->setFocus(); });
    // textEdited is not emitted by setText, so m_title follows only what the user types.
    connect(m_titleField, &QLineEdit::textEdited, this, [this](const QString& text) { m_title = text; });
    connect(m_textEditor, &QPlainTextEdit::textChanged, this,
        [this] { m_markdown = m_textEditor->toPlainText(); });

    m_footer = new QWidget(this);
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(m_style.footerPadding, 16, m_style.footerPadding, 16);
    row->setSpacing(16);

    auto* edit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+E")), this);
    // The shortcuts fire while focus is anywhere in the sheet, including its editors.
    edit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(edit, &QShortcut::activated, this, [this] {
        if (m_session && !m_session->panels().editingLanding())
            m_session->landings().setEditingLanding(true);
    });
    // Both Return and the keypad Enter are bound, since they are separate keys.
    for (const char* keys : { "Ctrl+Return", "Ctrl+Enter" }) {
        auto* done = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        done->setContext(Qt::WidgetWithChildrenShortcut);
        connect(done, &QShortcut::activated, this, [this] {
            if (m_session)
                m_session->landings().setEditingLanding(false);
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // The first Escape leaves editing; a second Escape closes the sheet.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_session && m_session->panels().editingLanding())
            m_session->landings().setEditingLanding(false);
        else
            close();
    });

    connect(&session.panels(), &PanelState::editingLandingChanged, this, &LandingSheet::editingChanged);
    // If the landing was deleted, stored() is empty and the reader keeps what it shows.
    session.onProjectChanged(this, [this](Motion) {
        if (const std::optional<Landing> now = stored()) {
            m_reader->setLanding(*now, m_session->project().name);
            relayout();
        }
    });

    // A sheet always opens for reading.
    session.landings().setEditingLanding(false);
    // The footer is built after the flag is cleared, so it starts with the reading actions.
    buildFooter();
    m_editor->hide();
    // Jumping to the end sets the value to 1, so the sheet is fully shown with no animation;
    // showEvent starts the real entrance unless motion is reduced.
    m_motion.setStartValue(0.0);
    m_motion.setEndValue(1.0);
    m_motion.setCurrentTime(m_motion.duration());
    connect(&m_motion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // When the motion ends, the picture is dropped; relayout then brings the live children back,
    // unless the sheet is closing.
    connect(&m_motion, &QVariantAnimation::finished, this, [this] {
        m_cardPicture = QPixmap();
        if (!m_closing)
            relayout();
    });
    relayout();
}

double LandingSheet::shownAmount() const
{
    return m_motion.currentValue().toDouble();
}

bool LandingSheet::moving() const
{
    return m_motion.state() == QAbstractAnimation::Running;
}

void LandingSheet::showEvent(QShowEvent*)
{
    // Only the first show animates; later shows leave the sheet as it is.
    if (m_appeared)
        return;
    m_appeared = true;
    if (!m_session || m_session->reduceMotion())
        return;
    present(true);
}

void LandingSheet::present(bool shown)
{
    const QRect card = cardRect().toAlignedRect();
    // The picture is taken with the children in place, then they wait hidden until the
    // card stands still.
    m_scroll->setVisible(!(m_session && m_session->panels().editingLanding()));
    m_editor->setVisible(!m_scroll->isVisible());
    m_footer->show();
    const double before = shownAmount();
    m_motion.stop();
    m_cardPicture = QPixmap();
    m_grabbing = true;
    // While m_grabbing is set, paintEvent skips the scrim and paints the live card at full
    // strength, so the picture holds only the card.
    m_cardPicture = grab(card);
    m_grabbing = false;
    // The children are hidden so they don't draw over the moving picture.
    for (QWidget* child : { static_cast<QWidget*>(m_scroll), m_editor, m_footer })
        child->hide();
    // A spring of response 0.45 s, damping fraction 0.86, in; an ease-out of 0.2 s, out.
    m_motion.setDuration(shown ? 450 : 200);
    m_motion.setEasingCurve(QEasingCurve::OutCubic);
    // An entrance starts from 0 even when the value is 1, as it is after construction. An exit
    // starts from the current value, so closing midway through the entrance reverses smoothly.
    m_motion.setStartValue(shown ? std::min(before, 0.0) : before);
    m_motion.setEndValue(shown ? 1.0 : 0.0);
    m_motion.start();
}

LandingSheet::~LandingSheet()
{
    // A sheet taken away while editing keeps the edit.
    if (m_session && m_wasEditing) {
        // The draft is written back before the editing flag is cleared; editingChanged can't do it
        // any more once the sheet is being destroyed.
        m_session->landings().updateLanding(m_landingID, m_title, m_markdown);
        m_session->landings().setEditingLanding(false);
    }
}

std::optional<Landing> LandingSheet::stored() const
{
    if (!m_session)
        return std::nullopt;
    // A copy is returned, so callers keep their value even if the session changes afterwards.
    if (const Landing* landing = m_session->landings().landingWithID(m_landingID))
        return *landing;
    return std::nullopt;
}

double LandingSheet::contentAreaHeight(
    double areaHeight, double footerHeight, double contentHeight, bool editing)
{
    // Area 900 with footer 70 gives room = max(780, 320) − 70 = 710. Reading content 500 gives
    // 500; editing content 300 gives min(710, 420) = 420. Area 300 gives room = 320 − 70 = 250.
    const double room = std::max(areaHeight - sheetMargin, smallestRoom) - footerHeight;
    return editing ? std::min(room, std::max(minimumEditHeight, contentHeight))
                   : std::min(room, contentHeight);
}

QRectF LandingSheet::cardRect() const
{
    const bool editing = m_session && m_session->panels().editingLanding();
    const double footer = m_footer->sizeHint().height();
    // This uses the stored m_contentHeight rather than the reader's live height, so editing keeps
    // the reading height.
    const double content = contentAreaHeight(height(), footer, m_contentHeight, editing);
    const QSizeF size(sheetWidth, content + footer);
    // The card is centred in the widget.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void LandingSheet::relayout()
{
    const bool editing = m_session && m_session->panels().editingLanding();
    // The reading height is kept while editing.
    if (!editing)
        m_contentHeight = m_reader->contentHeight(sheetWidth);
    const QRectF card = cardRect();
    const double footer = m_footer->sizeHint().height();
    // The content area is the card minus the footer, which sits along the card's bottom.
    const QRect content = QRectF(card.topLeft(), QSizeF(sheetWidth, card.height() - footer)).toRect();
    m_scroll->setGeometry(content);
    m_editor->setGeometry(content);
    m_footer->setGeometry(QRectF(card.left(), card.bottom() - footer, sheetWidth, footer).toRect());
    // While the card moves it is a picture; its parts come back once it stands.
    const bool standing = !moving() && !m_closing;
    m_scroll->setVisible(standing && !editing);
    m_editor->setVisible(standing && editing);
    m_footer->setVisible(standing);
    update();
}

void LandingSheet::buildFooter()
{
    // The footer's layout was created in the constructor; its old buttons are deleted before new
    // ones are added.
    auto* row = static_cast<QHBoxLayout*>(m_footer->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // m_copy pointed at a button that was just deleted; it stays null while editing.
    m_copy = nullptr;
    const auto add = [&](const QString& title, bool emphasized, auto action) {
        auto* button = new TextAction(title, m_theme, emphasized, m_footer);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    if (m_session && m_session->panels().editingLanding()) {
        add(QStringLiteral("Done"), true, [this] {
            if (m_session)
                m_session->landings().setEditingLanding(false);
        });
        add(QStringLiteral("Cancel"), false, [this] { cancelEditing(); });
        row->addStretch(1);
        return;
    }
    // Once something has been copied, the button reads "Copied" for the rest of the sheet's life.
    m_copy = add(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy Markdown"), true,
        [this] { copyMarkdown(); });
    TextAction* edit = add(QStringLiteral("Edit"), false, [this] {
        if (m_session)
            m_session->landings().setEditingLanding(true);
    });
    edit->setToolTip(QStringLiteral("Edit the title and text (Ctrl+E)"));
    add(QStringLiteral("Export…"), false, [this] { exportDocument(); });
    add(QStringLiteral("Print…"), false, [this] { printDocument(); });
    row->addStretch(1);
    add(QStringLiteral("Delete"), false, [this] {
        if (m_session)
            m_session->landings().deleteLanding(m_landingID);
    });
    add(QStringLiteral("Close"), false, [this] { close(); });
}

void LandingSheet::editingChanged()
{
    if (!m_session)
        return;
    const bool editing = m_session->panels().editingLanding();
    // Repeated signals with no real change are ignored.
    if (editing == m_wasEditing)
        return;
    m_wasEditing = editing;
    if (editing) {
        // The draft is reloaded from the session each time editing starts.
        const Landing landing = stored().value_or(Landing {});
        m_title = landing.title;
        m_markdown = landing.markdown;
        m_titleField->setText(m_title);
        m_textEditor->setPlainText(m_markdown);
    } else {
        // Every exit from editing saves the draft, including Cancel, which first resets the draft
        // to the stored values.
        m_session->landings().updateLanding(m_landingID, m_title, m_markdown);
    }
    buildFooter();
    relayout();
    if (editing)
        QTimer::singleShot(0, m_textEditor, qOverload<>(&QWidget::setFocus));
    else
        setFocus();
}

void LandingSheet::copyMarkdown()
{
    const std::optional<Landing> landing = stored();
    if (!landing)
        return;
    QGuiApplication::clipboard()->setText(LandingDocument::text(*landing));
    m_copied = true;
    buildFooter();
    relayout();
}

void LandingSheet::exportDocument()
{
    const std::optional<Landing> landing = stored();
    if (!landing || !m_desk.chooseMarkdownFile)
        return;
    // The suggested file name comes from the landing; an empty optional means the user cancelled.
    const std::optional<QString> path = m_desk.chooseMarkdownFile(LandingDocument::fileName(*landing));
    // An empty path is treated as a cancel.
    if (!path || path->isEmpty())
        return;
    // Written on a worker; the outcome is told while the sheet is still there.
    const QString title = landing->title;
    FileReplace::writeInBackground(*path, Exporter::textFile(LandingDocument::text(*landing)), this,
        [this, title](const Expected<void, QString>& written) {
            if (!written) {
                if (m_desk.alert)
                    m_desk.alert(QStringLiteral("The document couldn't be exported"), written.error());
                return;
            }
            if (m_session)
                m_session->notify(QStringLiteral("Exported “") + title + QStringLiteral("”"));
        });
}

void LandingSheet::printDocument()
{
    const std::optional<Landing> landing = stored();
    if (landing && m_desk.print)
        m_desk.print(*landing, this);
}

void LandingSheet::cancelEditing()
{
    // Resetting the draft to the stored values makes the save in editingChanged write back what
    // was already there.
    const Landing landing = stored().value_or(Landing {});
    m_title = landing.title;
    m_markdown = landing.markdown;
    if (m_session)
        m_session->landings().setEditingLanding(false);
}

void LandingSheet::close()
{
    // A second close while one is in progress is ignored.
    if (!m_session || m_closing)
        return;
    // Leaving editing goes through editingChanged, which saves the draft.
    if (m_session->panels().editingLanding())
        m_session->landings().setEditingLanding(false);
    // With reduced motion the value jumps to 0, so paintEvent draws nothing at once.
    if (m_session->reduceMotion()) {
        m_motion.stop();
        m_motion.setStartValue(0.0);
        m_motion.setEndValue(0.0);
        m_motion.setCurrentTime(0);
        for (QWidget* child : { static_cast<QWidget*>(m_scroll), m_editor, m_footer })
            child->hide();
    } else {
        present(false);
    }
    // m_closing keeps relayout from showing the children again when the motion finishes.
    m_closing = true;
    update();
    // Only this document's sheet goes: one opened meanwhile (a landing that arrived) stays.
    QPointer<LandingSheet> self(this);
    // The QPointer lets the delayed call do nothing if the sheet no longer exists when it runs.
    m_closeWait = m_session->clock().after(m_style.closeDelay, [self] {
        if (self && self->m_session && self->m_session->panels().openLandingID() == self->m_landingID)
            self->m_session->landings().setOpenLanding(std::nullopt);
    });
}

void LandingSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While grabbing, the card is painted at full strength.
    const double amount = m_grabbing ? 1.0 : shownAmount();
    if (amount <= 0)
        return;
    if (!m_grabbing) {
        QColor scrim = m_theme.canvasDeep;
        // The scrim fades with the sheet; halfway (amount 0.5) its alpha is 0.62 × 0.5 = 0.31.
        scrim.setAlphaF(float(m_style.scrimOpacity * amount));
        painter.fillRect(rect(), scrim);
    }
    const QRectF card = cardRect();
    if (!m_grabbing && !m_cardPicture.isNull()) {
        painter.setOpacity(amount);
        // At amount 0.5 the picture is scaled to 0.985 and dropped 12 points.
        const double scale = 0.97 + 0.03 * amount;
        // Scaling is done about the card's centre, so the card shrinks in place.
        painter.translate(card.center() + QPointF(0, 24 * (1 - amount)));
        painter.scale(scale, scale);
        painter.translate(-card.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // toAlignedRect matches the rect that present() grabbed, so the picture lands on the card.
        painter.drawPixmap(card.toAlignedRect().topLeft(), m_cardPicture);
        return;
    }
    paintCard(painter, card);
}

void LandingSheet::paintCard(QPainter& painter, const QRectF& card)
{
    QPainterPath shape;
    shape.addRoundedRect(card, m_style.sheetRadius, m_style.sheetRadius);
    QColor far = m_theme.shadow;
    far.setAlphaF(float(0.12 * m_theme.shadowStrength));
    // Two shadows: a wide, soft far one offset 16 down, and a tight near one offset 1 down, both
    // scaled by the theme's shadowStrength.
    SoftShadow::paint(painter, shape, far, 30, QPointF(0, 16));
    QColor near = m_theme.shadow;
    near.setAlphaF(float(0.06 * m_theme.shadowStrength));
    SoftShadow::paint(painter, shape, near, 2, QPointF(0, 1));
    painter.fillPath(shape, m_theme.card);
    painter.save();
    painter.setClipPath(shape);
    // The grain is clipped to the rounded shape, so it stays off the corners.
    GrainTexture::overlay(painter, card, 0.6 * m_theme.grain, m_theme.isDark);
    painter.restore();
    painter.setPen(QPen(m_theme.cardStroke, 1));
    painter.drawPath(shape);

    const QRectF footer = QRectF(m_footer->geometry());
    painter.setPen(QPen(m_theme.rule, 1));
    // The 0.5 offset puts the 1-point footer line on a pixel row.
    painter.drawLine(QPointF(card.left(), footer.top() + 0.5), QPointF(card.right(), footer.top() + 0.5));

    // The editor's fields are transparent, so the sheet paints the kind row and the rounded wells
    // behind them.
    if (m_editor->isVisible()) {
        const QRectF origin = QRectF(m_editor->geometry());
        LandingReader::paintKindRow(painter,
            QRectF(origin.left() + LandingReader::sidePadding, origin.top() + m_style.readerTop,
                sheetWidth - 2 * LandingReader::sidePadding, LandingReader::kindRowHeight(m_style)),
            stored().value_or(Landing {}), m_theme, m_style);
        for (QWidget* field : { static_cast<QWidget*>(m_titleField), static_cast<QWidget*>(m_textEditor) }) {
            QPainterPath well;
            // Field geometry is relative to m_editor; translating by the editor's top-left moves
            // it into sheet coordinates.
            well.addRoundedRect(QRectF(field->geometry()).translated(origin.topLeft()), 8, 8);
            painter.fillPath(well, m_theme.hover);
        }
    }
}

void LandingSheet::resizeEvent(QResizeEvent*)
{
    relayout();
}

void LandingSheet::mousePressEvent(QMouseEvent* event)
{
    // The scrim closes the sheet; the card itself takes the click.
    if (!cardRect().contains(event->position()))
        close();
}

void LandingSheet::keyPressEvent(QKeyEvent* event)
{
    // Every key press is accepted, so none reaches the widgets under the sheet.
    event->accept();
}

} // namespace qh
