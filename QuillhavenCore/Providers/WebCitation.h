#pragma once

#include <QString>

#include <optional>

namespace qh {

// One web page a model step saw or cited.
struct WebCitation {
    QString url;
    QString title;
    QString content;
    // Length of the page text before it was cut, when known.
    std::optional<int> originalCharacterCount;
    // Whether `content` was cut, when known.
    std::optional<bool> truncated;

    bool operator==(const WebCitation&) const = default;
};

} // namespace qh
