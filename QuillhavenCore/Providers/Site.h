#pragma once

#include <QString>
#include <QUrl>

namespace qh {

// The program's own addresses on the web.
namespace Site {

// The home page, sent to OpenRouter to say which program asks and opened from About.
const QUrl& home();
// The help page: the home page's "/help".
const QUrl& help();
// Where the person writes for support, and the mail link that starts such a message.
const QString& supportEmail();
const QUrl& supportMail();
// The public service that answers "/ip3/" + domain + ".ico" with a site's icon.
const QUrl& faviconService();

} // namespace Site
} // namespace qh
