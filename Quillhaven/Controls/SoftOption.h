#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace qh {

// One choice of a segmented picker or dropdown: the value it stands for, its title and,
// in a dropdown's list, an optional note under the title. Titles and notes are shown
// as they are.
struct SoftOption {
    QVariant value;
    QString title;
    std::optional<QString> note;

    bool operator==(const SoftOption&) const = default;
};

using SoftOptions = QList<SoftOption>;

} // namespace qh
