/*
 * Lays out "You asked". The instruction sits inside an `AskedBar`, which paints a 2-point accent
 * strip at half strength on its left and indents its contents 12 points. Under it, a meta row from
 * `BuildDetailWords::askedMeta` shows a folder mark, the folder and the parts. The folder and
 * parts labels are kept so `metaText` can return the text they show.
 */
#include "BuildUI/AskedSection.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailText.h"
#include "Faces/BuildSymbol.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// The instruction with its accent bar along its leading edge.
class AskedBar final : public QWidget {
public:
    AskedBar(const QColor& bar, QWidget* parent)
        : QWidget(parent)
        , m_bar(DetailText::faded(bar, 0.5))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 0, 0, 0);
    }

protected:
    // The strip is 2 points wide and runs the full height, however many lines the instruction
    // wraps to.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(0, 0, 2, height()), m_bar); }

private:
    QColor m_bar;
};

class AskedFolderMark final : public QWidget {
public:
    AskedFolderMark(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        // The mark is fixed at 12 by 12, with the symbol drawn 1 point in on each side.
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BuildSymbol::paint(painter, QStringLiteral("folder"), QRectF(1, 1, 10, 10), m_color);
    }

private:
    QColor m_color;
};

} // namespace

AskedSection::AskedSection(const BuildRun& run, const DeckTheme& theme, const QColor& accent, QWidget* parent)
    : QWidget(parent)
{
    auto* column = DetailText::section(this, QStringLiteral("You asked"), theme);
    auto* barred = new AskedBar(accent, this);
    m_instruction = DetailText::plain(
        run.instruction, DetailText::body(theme, 13.5, std::nullopt, true), theme.body, barred, true);
    barred->layout()->addWidget(m_instruction);
    column->addWidget(barred);

    const BuildDetailWords::AskedMeta meta = BuildDetailWords::askedMeta(run, QDir::homePath());
    // Without a folder or parts no row is added, and `m_folder` and `m_parts` stay null.
    if (meta.folder.isEmpty() && meta.parts.isEmpty())
        return;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    const QFont font = DetailText::brand(11.5, FontWeight::Medium);
    if (!meta.folder.isEmpty()) {
        row->addWidget(new AskedFolderMark(theme.muted, this));
        m_folder = DetailText::plain(meta.folder, font, theme.muted, this);
        m_folder->setWordWrap(false);
        m_folder->setToolTip(meta.folder);
        // The Ignored width lets the row squeeze the label below its text width, down to 40.
        m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_folder->setMinimumWidth(40);
        // Long paths lose their middle, never their ends.
        const QFontMetrics metrics(font);
        m_folder->setText(metrics.elidedText(meta.folder, Qt::ElideMiddle, 420));
        // The maximum width caps the label at its elided text, so spare room goes to the trailing
        // stretch rather than to the label.
        m_folder->setMaximumWidth(metrics.horizontalAdvance(m_folder->text()) + 2);
        row->addWidget(m_folder, 1);
    }
    if (!meta.parts.isEmpty()) {
        m_parts = DetailText::plain(meta.parts, font, theme.muted, this);
        m_parts->setWordWrap(false);
        row->addWidget(m_parts);
    }
    row->addStretch(1);
    column->addLayout(row);
}

QString AskedSection::metaText() const
{
    QStringList parts;
    // Each label exists only when its part was present, hence the null checks.
    if (m_folder)
        parts.append(m_folder->text());
    if (m_parts)
        parts.append(m_parts->text());
    return parts.join(QLatin1Char(' '));
}

} // namespace qh
