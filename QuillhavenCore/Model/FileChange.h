#pragma once

#include "Support/EnumCodec.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One file a build run added, modified or deleted, known by its path.
struct FileChange {
    enum class Kind {
        Added,
        Modified,
        Deleted,
    };

    QString path; // relative to the run's folder
    Kind kind = Kind::Modified;
    std::optional<qint64> added; // lines; absent when unknown (a binary file)
    std::optional<qint64> removed;

    bool operator==(const FileChange&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("path", path);
        v("kind", kind);
        v("added", added);
        v("removed", removed);
    }
};

inline constexpr std::pair<FileChange::Kind, const char*> fileChangeKindWords[] = {
    { FileChange::Kind::Added, "added" },
    { FileChange::Kind::Modified, "modified" },
    { FileChange::Kind::Deleted, "deleted" },
};

template<>
inline constexpr EnumCodec<FileChange::Kind> enumCodec<FileChange::Kind> { fileChangeKindWords,
    FileChange::Kind::Modified };

} // namespace qh
