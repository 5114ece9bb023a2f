#include "Composer/ComposerDealer.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "Design/DealerEmblem.h"
#include "Session/ProjectSession.h"

namespace qh {

ComposerDealer::ComposerDealer(
    AppModel& app, ProjectSession& session, const DeckTheme& theme, QWidget* parent)
    : ComposerChip(theme, parent)
    , m_app(app)
    , m_session(session)
{
    connect(&session, &ProjectSession::projectChanged, this, &ComposerDealer::refresh);
    connect(&app.prefs(), &Preferences::defaultDealerIDChanged, this, &ComposerDealer::refresh);
    refresh();
}

QString ComposerDealer::label() const
{
    return QStringLiteral("Dealt by ") + m_session.profile().name;
}

void ComposerDealer::paintGlyph(QPainter& painter, const QRectF& box) const
{
    DealerEmblem { m_session.profile().emblem, m_theme.muted, glyphSide }.paint(painter, box);
}

} // namespace qh
