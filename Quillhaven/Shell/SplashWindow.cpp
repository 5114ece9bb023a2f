/*
 * Paints a static logo-and-wordmark picture centred on the window's canvas colour. followDesktop
 * rebuilds the theme from the desktop's light or dark setting and repaints. It runs once in the
 * constructor and again on every DesktopSettings change. paintEvent only reads the stored theme.
 */
#include "Shell/SplashWindow.h"

#include "Design/Brand.h"
#include "Design/DesktopSettings.h"
#include "Design/LogoMark.h"
#include "Design/WindowTheme.h"
#include "Design/Wordmark.h"

#include <QPainter>

namespace qh {

namespace {

constexpr qreal logoSide = 120;
constexpr qreal wordmarkSize = 30;
constexpr qreal gap = 18;

} // namespace

SplashWindow::SplashWindow(DesktopSettings& desktop, QWidget* parent)
    : QWidget(parent)
    , m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Quillhaven"));
    setMinimumSize(420, 320);
    resize(720, 480);
    // Connected before the first followDesktop call, so m_theme is set before any paint.
    connect(&m_desktop, &DesktopSettings::changed, this, &SplashWindow::followDesktop);
    followDesktop();
}

void SplashWindow::followDesktop()
{
    // Always uses the Paper theme in System mode. Only the desktop's dark flag varies the result.
    m_theme = WindowTheme::make(ThemeID::Paper, AppearanceMode::System, m_desktop.dark()).theme;
    update();
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_theme.canvas);

    const bool dark = m_theme.isDark;
    const Wordmark wordmark { dark ? Brand::cream : Brand::ink, wordmarkSize,
        dark ? Brand::copperHi : Brand::copper };
    const QSizeF wordSize = wordmark.sizeHint();
    // The height of the logo, the gap and the wordmark together, centred as one block.
    const qreal total = logoSide + gap + wordSize.height();
    const QPointF centre = QRectF(rect()).center();
    const qreal top = centre.y() - total / 2;

    LogoMark logo;
    // The logo's style follows the theme's darkness, but its ink, paper and accent colours stay
    // the same in both.
    logo.style = dark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    logo.ink = Brand::ink;
    logo.paper = Brand::paper;
    logo.accent = Brand::copper;
    logo.paint(painter, QRectF(centre.x() - logoSide / 2, top, logoSide, logoSide));

    wordmark.paint(painter, QRectF(rect().left(), top + logoSide + gap, width(), wordSize.height()));
}

} // namespace qh
