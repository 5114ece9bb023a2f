#pragma once

#include <QUrl>

namespace qh {

// The program's own addresses on the web.
namespace Site {

// The home page, sent to OpenRouter to say which program asks and opened from About.
const QUrl& home();

} // namespace Site
} // namespace qh
