/*
 * Sends a click on a quiet paper button to the desktop's handler for the stored address, but only
 * when MarkdownInline::opens accepts the address's text.
 */
#include "Controls/SoftLink.h"

#include "Markdown/MarkdownInline.h"

#include <QDesktopServices>

namespace qh {

SoftLink::SoftLink(const QString& title, const QUrl& url, const DeckTheme& theme, QWidget* parent)
    : SoftButton(Kind::Quiet, title, theme, parent)
    , m_url(url)
{
    connect(this, &QAbstractButton::clicked, this, &SoftLink::open);
}

// Changes only the address; the title shown stays as it was.
void SoftLink::setUrl(const QUrl& url)
{
    m_url = url;
}

void SoftLink::open() const
{
    if (MarkdownInline::opens(m_url.toString()))
        QDesktopServices::openUrl(m_url);
}

} // namespace qh
