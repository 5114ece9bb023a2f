/*
 * Composes a build card's kicker line: text() builds the sentence, color() picks its colour from
 * status and verification, layout() sizes the mark and upper-cased text on one line, and paint()
 * draws the hammer and text; BuildMotion draws the working dot in the mark's place.
 */
#include "Faces/BuildKicker.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/Hammer.h"
#include "Faces/WorkingDot.h"
#include "Model/BuildRunSummary.h"

#include <QPainter>

namespace qh {

QString BuildKicker::text(const BuildFace& build)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    // A path variant shows "Own copy" until kept; any other shows "Kept" once kept, then its
    // label, so a kept variant whose label() is "B" run by Codex reads "Kept · B · Codex".
    QString prefix;
    if (const std::optional<BuildVariant>& variant = build.variant) {
        if (variant->isPath()) {
            if (!variant->kept.value_or(false))
                prefix = QStringLiteral("Own copy") + dot;
        } else {
            if (variant->kept.value_or(false))
                prefix = QStringLiteral("Kept") + dot;
            prefix += variant->label() + dot;
        }
    }
    const QString name = prefix + agentDisplayName(build.agent);
    switch (build.status) {
    case BuildRun::Status::Queued:
        return QStringLiteral("Waiting") + dot + name;
    case BuildRun::Status::Running:
        return QStringLiteral("Building") + dot + name;
    case BuildRun::Status::Done: {
        QString line = verificationLabel(build.verification) + dot + name;
        // The run's length in seconds: an end 45000 ms after the start gives 45.0 for
        // BuildRunSummary to speak.
        if (build.endedAt)
            line += dot + BuildRunSummary::spoken(double(build.startedAt.msecsTo(*build.endedAt)) / 1000.0);
        return line;
    }
    case BuildRun::Status::Failed:
        return QStringLiteral("Couldn't finish") + dot + name;
    case BuildRun::Status::Stopped:
        return QStringLiteral("Stopped") + dot + name;
    }
    // Reached only for a status outside the enum's five.
    return name;
}

QColor BuildKicker::color(const BuildFace& build, const DeckTheme& theme, const QColor& ink)
{
    // Running uses copperHi on dark themes and copperDeep on light; a finished run neither
    // verified nor needing attention keeps the card's ink.
    switch (build.status) {
    case BuildRun::Status::Running:
        return theme.isDark ? Brand::copperHi : Brand::copperDeep;
    case BuildRun::Status::Done:
        if (build.verification == VerificationOutcome::Verified)
            return theme.gain();
        if (build.verification == VerificationOutcome::NeedsAttention)
            return theme.problem();
        return ink;
    case BuildRun::Status::Failed:
        return theme.problem();
    case BuildRun::Status::Queued:
    case BuildRun::Status::Stopped:
        return theme.muted;
    }
    return ink;
}

BuildKicker::Layout BuildKicker::layout(
    const BuildFace& build, const DeckTheme& theme, const QColor& ink, qreal width, QPointF at)
{
    Layout kicker;
    kicker.working = build.status == BuildRun::Status::Running;
    kicker.color = color(build, theme, ink);
    const QSizeF mark = kicker.working ? QSizeF(WorkingDot::size, WorkingDot::size) : QSizeF(9, 10);
    QFont font = theme.kicker.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    // At width 200 with the hammer the text gets 200 − 9 − 7 = 184 points, 7 being the gap after
    // the mark; the floor of 1 keeps narrow widths positive.
    kicker.text = FaceText(
        text(build).toUpper(), font, std::max<qreal>(1, width - mark.width() - 7), { 0, 1, false });
    // The line is as tall as the taller of mark and text, and both are centred vertically in it.
    const qreal height = std::max(mark.height(), kicker.text.height());
    kicker.rect = QRectF(at, QSizeF(width, height));
    kicker.mark = QRectF(QPointF(at.x(), at.y() + (height - mark.height()) / 2), mark);
    kicker.textAt = QPointF(kicker.mark.right() + 7, at.y() + (height - kicker.text.height()) / 2);
    return kicker;
}

void BuildKicker::paint(QPainter& painter, const Layout& kicker)
{
    // While working the mark is left empty here for the working dot.
    if (!kicker.working) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(MarkPath::pen(kicker.color, 1.25, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Hammer::path(kicker.mark));
        painter.restore();
    }
    kicker.text.paint(painter, kicker.textAt, kicker.color);
}

} // namespace qh
