#pragma once

#include "Composer/ComposerChip.h"

#include <QPointer>

#include <functional>

namespace qh {

class ModelPicker;
class PaperPopover;
class Preferences;

// The model that deals the cards, by name; pressing it opens the model picker in a
// paper popover below it, and pressing it again closes it.
class ComposerModel : public ComposerChip {
    Q_OBJECT

public:
    ComposerModel(Preferences& prefs, const DeckTheme& theme, std::function<void()> openSettings,
        QWidget* parent = nullptr);

    QString label() const override;
    bool isShowing() const;
    PaperPopover* popover() const;

    void toggle();

protected:
    void paintGlyph(QPainter& painter, const QRectF& box) const override;

private:
    Preferences& m_prefs;
    std::function<void()> m_openSettings;
    QPointer<PaperPopover> m_popover;
};

} // namespace qh
