/*
 * Shows a centred line saying updates come from the package manager, next to a button that opens
 * the program's appstream page. The button starts hidden and its visibility is set only by the
 * probe's answer. With no probe it stays hidden.
 */
#include "Settings/UpdateControls.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Settings/PaneLayout.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace qh {

UpdateControls::UpdateControls(const CentreProbe& probe, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
{
    m_line = PaneLayout::text(QStringLiteral("Updates come from your system's package manager."), 12.5,
        FontWeight::Medium, theme.body);
    m_line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_centre = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Open Software Centre"), theme);
    m_centre->hide();
    connect(
        m_centre, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(softwareCentrePage()); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(m_line, 0, Qt::AlignVCenter);
    layout->addWidget(m_centre, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (probe) {
        // The QPointer makes a late answer do nothing if the button has been destroyed by the time
        // it arrives.
        const QPointer<SoftButton> centre(m_centre);
        probe(this, [centre](bool handled) {
            if (centre)
                centre->setVisible(handled);
        });
    }
}

// The appstream: scheme asks the desktop's software centre to show this application id.
QUrl UpdateControls::softwareCentrePage()
{
    return QUrl(QStringLiteral("appstream://app.quillhaven.Quillhaven"));
}

} // namespace qh
