/*
 * Draws the opening animation and runs its timeline. frameAt is a pure function from seconds since
 * start() to what is drawn. paintEvent asks it for the current frame, and a 16 ms timer keeps
 * repainting. start() chains two SessionClock waits: the first lasts until the fade begins, and
 * the second lasts until `finished` is emitted and the repaint timer stops. A second call to
 * start() does nothing.
 */
#include "Shell/SplashView.h"

#include "Controls/ThemedLogo.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Wordmark.h"
#include "Design/Motion/Spring.h"
#include "Design/Paint/PaintLayer.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

std::chrono::milliseconds millis(double seconds)
{
    // Rounds to the nearest millisecond. For example, hold 1.05 s becomes 1050 ms.
    return std::chrono::milliseconds(qRound64(seconds * 1000));
}

} // namespace

SplashView::SplashView(const DeckTheme& theme, bool reduceMotion, SessionClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_reduceMotion(reduceMotion)
    , m_clock(clock)
{
    // A 16 ms interval gives roughly sixty repaints a second while the timeline runs.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

SplashView::~SplashView() = default;

bool SplashView::skippedByEnvironment()
{
    return qgetenv("QUILLHAVEN_NO_SPLASH") == "1";
}

void SplashView::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

SplashView::Frame SplashView::frameAt(double t, bool reduceMotion)
{
    Frame frame;
    // With reduced motion the picture is already complete, so the fade starts earlier, at 0.6 s
    // instead of 1.05 s.
    const double fadeStart = reduceMotion ? reducedHold : hold;
    if (reduceMotion) {
        frame.turn = 1;
        frame.wordmark = 1;
    } else {
        // Built once and shared by every call. The spring's progress starts only after turnDelay.
        static const Spring spring(0.55, 0.62);
        frame.turn = t <= turnDelay ? 0 : spring.progress(t - turnDelay);
        // For example, at t = 0.475 the wordmark's progress is (0.475 − 0.3) / 0.35 = 0.5.
        // OutCubic maps that to 0.875, so the wordmark is nearly in place.
        frame.wordmark = QEasingCurve(QEasingCurve::OutCubic)
                             .valueForProgress(clamp01((t - wordmarkDelay) / wordmarkDuration));
    }
    // For example, without reduced motion, at t = 1.225 the fade's progress is (1.225 − 1.05) /
    // 0.35 = 0.5. InOutCubic gives 0.5, so the opacity is 0.5. Before fadeStart the clamp keeps
    // the opacity at 1.
    frame.opacity = 1
        - QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(clamp01((t - fadeStart) / fadeDuration));
    return frame;
}

void SplashView::start()
{
    // Guards against a second call, so the waits are set up and `finished` is emitted at most
    // once.
    if (m_started)
        return;
    m_started = true;
    if (skippedByEnvironment()) {
        Q_EMIT finished();
        return;
    }
    m_elapsed.start();
    m_frames.start();
    const double fadeStart = m_reduceMotion ? reducedHold : hold;
    // `finished` comes at fadeStart + 0.36 s, for example 1.41 s with full motion. The waits are
    // kept in members so they stay held while they run.
    m_fadeWait = m_clock.after(millis(fadeStart), [this] {
        m_doneWait = m_clock.after(millis(doneAfterFade), [this] {
            m_frames.stop();
            Q_EMIT finished();
        });
    });
}

void SplashView::paintEvent(QPaintEvent*)
{
    // Before start() the elapsed timer is invalid, so the splash draws the frame at t = 0.
    const Frame frame = frameAt(m_elapsed.isValid() ? m_elapsed.elapsed() / 1000.0 : 0, m_reduceMotion);
    QPainter painter(this);
    PaintLayer::drawFaded(painter, size(), devicePixelRatioF(), frame.opacity, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_theme.canvas);
        const Wordmark wordmark { m_theme.ink, m_look.wordmarkSize, Brand::copper };
        const qreal wordHeight = wordmark.sizeHint().height();
        const QPointF centre = QRectF(rect()).center();
        // Centres the whole stack (the logo, the gap and the wordmark) vertically in the widget.
        const qreal top = centre.y() - (m_look.logoSide + m_look.gap + wordHeight) / 2;

        LogoMark logo = themedLogo(m_theme, m_theme.ink);
        logo.turn = frame.turn;
        logo.paint(p, QRectF(centre.x() - m_look.logoSide / 2, top, m_look.logoSide, m_look.logoSide));

        p.setOpacity(frame.wordmark);
        // The wordmark sits wordmarkDrop points low when hidden and rises to its place as
        // frame.wordmark reaches 1.
        const qreal drop = (1 - frame.wordmark) * m_look.wordmarkDrop;
        wordmark.paint(p, QRectF(0, top + m_look.logoSide + m_look.gap + drop, width(), wordHeight));
    });
}

} // namespace qh
