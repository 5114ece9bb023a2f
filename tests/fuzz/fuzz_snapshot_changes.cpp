// git's change listings (name-status and numstat, -z) are read into a change list: the
// input is split at its first "\x01" into the two outputs. Every change has a path, the
// list is sorted by path, and a path's counts come from a numstat piece for that path.
#include "BuildMode/Snapshots.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\x01');
    const QByteArray nameStatus = split < 0 ? bytes : bytes.left(split);
    const QByteArray numstat = split < 0 ? QByteArray() : bytes.mid(split + 1);
    const QList<qh::FileChange> changes = qh::Snapshots::parseChanges(nameStatus, numstat);
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const qh::FileChange& change = changes.at(i);
        if (change.path.isEmpty())
            __builtin_trap();
        if (i > 0 && changes.at(i - 1).path > change.path)
            __builtin_trap();
        if ((change.added && *change.added < 0) || (change.removed && *change.removed < 0))
            __builtin_trap();
    }
    if (changes.size() > nameStatus.count('\0') / 2 + 1)
        __builtin_trap();
    return 0;
}
