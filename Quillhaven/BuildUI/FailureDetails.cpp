/*
 * Builds a header row with the Details toggle and Copy, and under it a well that holds only the
 * detail's last shownLines lines. The toggle's state shows or hides Copy and the well together and
 * is reported through openChanged. Copy puts the whole detail on the clipboard, not the shortened
 * text in the well.
 */
#include "BuildUI/FailureDetails.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailText.h"
#include "BuildUI/DetailWell.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDisclosure.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qh {

FailureDetails::FailureDetails(
    const QString& detail, AgentKind agent, const DeckTheme& theme, bool open, QWidget* parent)
    : QWidget(parent)
    , m_detail(detail)
    , m_toggle(new SoftDisclosure(
          QStringLiteral("Details"), DetailText::brand(12, FontWeight::Semibold), theme, this))
    , m_copy(new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Copy"), theme, this))
{
    auto* column = DetailText::column(this, 6, 10);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_toggle->setToolTip(BuildDetailWords::failureHelp(agent));
    row->addWidget(m_toggle);
    row->addWidget(m_copy);
    row->addStretch(1);
    column->addLayout(row);
    auto* well = new DetailWell(theme, this);
    m_well = well;
    m_text = DetailText::plain(BuildDetailWords::lastLines(detail, shownLines), DetailText::mono(11),
        DetailText::faded(theme.ink, 0.75), well, true);
    well->column()->addWidget(m_text);
    column->addWidget(well);
    // With no clipboard, the click does nothing.
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_detail);
    });
    connect(m_toggle, &QAbstractButton::toggled, this, [this](bool on) {
        show(on);
        Q_EMIT openChanged(on);
    });
    // setChecked emits toggled only when the state changes, so an unchanged state emits nothing
    // and the explicit show call sets the first visibility.
    m_toggle->setChecked(open);
    show(open);
}

void FailureDetails::show(bool open)
{
    m_copy->setVisible(open);
    m_well->setVisible(open);
}

} // namespace qh
