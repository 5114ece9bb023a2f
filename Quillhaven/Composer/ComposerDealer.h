#pragma once

#include "Composer/ComposerChip.h"

namespace qh {

class AppModel;
class ProjectSession;

// "Dealt by" and the deck's dealer lens, with the lens's emblem: the deck's own lens,
// else the default one of the settings. It follows changes of either.
class ComposerDealer : public ComposerChip {
    Q_OBJECT

public:
    ComposerDealer(AppModel& app, ProjectSession& session, const DeckTheme& theme, QWidget* parent = nullptr);

    QString label() const override;

protected:
    void paintGlyph(QPainter& painter, const QRectF& box) const override;

private:
    QString emblem() const;

    AppModel& m_app;
    ProjectSession& m_session;
};

} // namespace qh
