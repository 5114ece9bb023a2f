#pragma once

#include "Controls/SoftText.h"
#include "Controls/SoftWell.h"
#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/InstalledFaces.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace qh {

// A shell command on one line of code type, in a soft well: the install commands of
// the settings panes, shown for the person to copy, never run for them.
class CommandWell final : public QWidget {
public:
    CommandWell(const QString& command, const DeckTheme& theme, bool selectable)
        : m_theme(theme)
    {
        QFont mono = InstalledFaces::shared().codeFont();
        mono.setPixelSize(12);
        auto* text = new SoftText(command, mono, theme.ink, SoftText::Lines::One);
        if (selectable)
            text->setSelectable(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->addWidget(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SoftWell(m_theme, false, 8).paint(painter, QRectF(rect()));
    }

private:
    DeckTheme m_theme;
};

} // namespace qh
