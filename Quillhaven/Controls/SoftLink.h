#pragma once

#include "Controls/SoftButton.h"

#include <QUrl>

namespace qh {

// A text link: a quiet paper button whose click opens its address in the desktop's
// handler for it (the browser for a web page, the mail program for a mail address).
// Only http and https addresses with a host and mailto addresses are opened; a click on
// any other does nothing.
class SoftLink : public SoftButton {
    Q_OBJECT

public:
    SoftLink(const QString& title, const QUrl& url, const DeckTheme& theme, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);

private:
    void open() const;

    QUrl m_url;
};

} // namespace qh
