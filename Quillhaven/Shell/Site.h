#pragma once

#include <QString>
#include <QUrl>

namespace qh {

// The maker's links: the home page, its help page and the support address.
namespace Site {

QUrl home();
QUrl help();
QString supportEmail();
QUrl supportMail();

} // namespace Site
} // namespace qh
