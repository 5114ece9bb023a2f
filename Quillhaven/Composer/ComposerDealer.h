#pragma once

#include "Composer/ComposerChip.h"
#include "Controls/PaperPopover.h"

#include <QPointer>

namespace qh {

class AppModel;
class OpenDeck;

// "Dealt by" and the deck's dealer lens, with the lens's emblem: the deck's own lens,
// else the default one of the settings. It follows changes of either.
class ComposerDealer : public ComposerChip {
    Q_OBJECT

public:
    ComposerDealer(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent = nullptr);

    QString label() const override;
    // The dealer picker while it is open.
    PaperPopover* picker() const { return m_picker; }

protected:
    void paintGlyph(QPainter& painter, const QRectF& box) const override;

private:
    QString emblem() const;
    void showPicker();

    AppModel& m_app;
    OpenDeck& m_session;
    QPointer<PaperPopover> m_picker;
};

} // namespace qh
