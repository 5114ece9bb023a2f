#pragma once

#include "Support/Expected.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace qh {

// Replaces a file whole or not at all: the bytes are written beside it and moved into
// place, so a failed write leaves whatever was there before. Every file the program saves
// goes through here; it waits on the disk, so never on the GUI thread (the guard says so).
namespace FileReplace {

// The system's reason when the file couldn't be written.
using Written = std::function<void(const Expected<void, QString>& written)>;

// Writes `bytes` to `path` on the calling thread. The file keeps the permissions it had
// (a new one follows the person's umask) unless `permissions` are given.
Expected<void, QString> write(
    const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions = {});

// Writes on a worker thread; `done` gets the outcome on the application's thread, while
// `context` (an object of that thread) lives.
void writeInBackground(const QString& path, QByteArray bytes, QObject* context, Written done);

} // namespace FileReplace
} // namespace qh
