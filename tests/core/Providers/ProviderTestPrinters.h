/*
 * Lets gtest print AIError and WebCitation readably in failure messages, found through PrintTo in
 * the qh namespace.
 */
#pragma once

#include "Providers/AIError.h"
#include "Providers/WebCitation.h"

#include <ostream>

namespace qh {

// The kind prints as its integer value, not a name.
inline void PrintTo(const AIError& error, std::ostream* out)
{
    *out << "AIError(" << static_cast<int>(error.kind()) << ", \"" << error.payload().toStdString()
         << "\", \"" << error.hint().toStdString() << "\")";
}

inline void PrintTo(const WebCitation& citation, std::ostream* out)
{
    *out << "WebCitation(" << citation.url.toStdString() << ", \"" << citation.title.toStdString() << "\")";
}

} // namespace qh
