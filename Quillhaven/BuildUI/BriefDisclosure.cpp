/*
 * A toggle headed "What it was told from your canvas" over a well that holds the brief in faded
 * monospace. The well starts hidden and is shown or hidden by the toggle's `toggled` signal.
 * `isOpen` and `setOpen` read and set the toggle's checked state, so opening from code reaches the
 * well through the same connection.
 */
#include "BuildUI/BriefDisclosure.h"

#include "BuildUI/DetailText.h"
#include "BuildUI/DetailWell.h"
#include "Controls/SoftDisclosure.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qh {

BriefDisclosure::BriefDisclosure(const QString& brief, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_toggle(new SoftDisclosure(QStringLiteral("What it was told from your canvas"),
          DetailText::brand(11.5, FontWeight::Semibold), theme, this))
    , m_well(new DetailWell(theme, this))
    , m_text(
          DetailText::plain(brief, DetailText::mono(11.5), DetailText::faded(theme.ink, 0.75), m_well, true))
{
    auto* column = DetailText::column(this, 8, 12);
    column->addWidget(m_toggle);
    m_well->column()->addWidget(m_text);
    column->addWidget(m_well);
    // The well starts hidden; only a change of the toggle shows it.
    m_well->setVisible(false);
    connect(m_toggle, &QAbstractButton::toggled, this, [this](bool open) { m_well->setVisible(open); });
}

bool BriefDisclosure::isOpen() const
{
    return m_toggle->isChecked();
}

void BriefDisclosure::setOpen(bool open)
{
    m_toggle->setChecked(open);
}

} // namespace qh
