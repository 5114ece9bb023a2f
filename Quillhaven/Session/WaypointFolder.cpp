/*
 * Picks and resolves a waypoint's folder, copies it, and builds the deck a waypoint returns to.
 * copy() walks the source tree without following links. It recreates links, directories and
 * regular files under a same-named folder in the destination, and removes the whole copy on any
 * failure. Each regular file is first tried as a copy-on-write clone and otherwise copied whole.
 * returnedDeck() restores the saved state into a new deck, then gives it fresh identities and
 * drops the workspace.
 */
#include "Session/WaypointFolder.h"

#include "Model/Project.h"
#include "Store/Exchange.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qh {

namespace {

// One file cloned copy-on-write where the file system shares blocks, else copied whole.
bool cloneWaypointFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source >= 0) {
        // O_EXCL makes an existing target fail here. copy_file with default options then fails
        // too, so an existing file is never overwritten.
        const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool cloned = target >= 0 && ::ioctl(target, FICLONE, source) == 0;
        if (target >= 0)
            ::close(target);
        ::close(source);
        // A target that was created but not cloned, such as one on a file system without shared
        // blocks, is removed so that copy_file can create it.
        if (target >= 0 && !cloned)
            std::filesystem::remove(to);
        if (cloned) {
            std::error_code error;
            // The clone was created as 0600, so the source's permissions are applied; an error
            // here counts as a failed copy.
            std::filesystem::permissions(to, std::filesystem::status(from).permissions(), error);
            return !error;
        }
    }
    std::error_code error;
    return std::filesystem::copy_file(from, to, error) && !error;
}

} // namespace

QString WaypointFolder::resolved(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path is
    // used then.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

std::optional<QString> WaypointFolder::of(const Card& card, const Project& deck)
{
    // Empty folder strings count as absent.
    if (card.build && !card.build->folder.isEmpty())
        return card.build->folder;
    if (deck.workspace && !deck.workspace->isEmpty())
        return deck.workspace;
    return std::nullopt;
}

Project WaypointFolder::returnedDeck(const Project& from, const Waypoint& waypoint, const QDateTime& now)
{
    Project deck
        = Project::create(QUuid::createUuid(), from.name + QStringLiteral(" · ") + waypoint.name, now);
    const WaypointState& state = waypoint.state;
    state.restoreInto(deck);
    qint64 highest = 0;
    for (const Card& card : state.cards)
        highest = std::max(highest, card.serial);
    // For serials 3, 7 and 5 this gives 8; a waypoint with no cards gives 1.
    deck.nextSerial = highest + 1;
    deck.dealerID = from.dealerID;
    deck = Exchange::reidentified(deck);
    deck.workspace = std::nullopt;
    deck.buildAgent = from.buildAgent;
    deck.buildPaths = QStringLiteral("copy");
    return deck;
}

std::optional<QString> WaypointFolder::copy(const QString& folder, const QString& into)
{
    namespace fs = std::filesystem;
    const fs::path source = fs::path(QDir::cleanPath(folder).toStdString());
    // The copy takes the last component of the cleaned path: "/a/b/" becomes "into/b".
    const fs::path copy
        = fs::path(QDir(into).filePath(QFileInfo(QDir::cleanPath(folder)).fileName()).toStdString());
    std::error_code error;
    // symlink_status rejects a link to a directory as the source. create_directories returns false
    // when the copy's folder already exists, so an existing one is never filled.
    if (!fs::is_directory(fs::symlink_status(source, error)) || !fs::create_directories(copy, error)) {
        return std::nullopt;
    }
    bool whole = true;
    // The iterator does not follow directory links, and the loop stops at the first failure.
    for (auto it = fs::recursive_directory_iterator(source, error); whole && !error && it != fs::end(it);
         it.increment(error)) {
        const fs::path target = copy / fs::relative(it->path(), source, error);
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_symlink(status))
            fs::copy_symlink(it->path(), target, error);
        else if (fs::is_directory(status))
            fs::create_directory(target, error);
        else if (fs::is_regular_file(status))
            whole = cloneWaypointFile(it->path(), target);
        // Sockets, pipes and devices are not workspace files; they are left out.
        whole = whole && !error;
    }
    // The copy was created by this call, so removing it takes away only what was written here.
    if (!whole || error) {
        fs::remove_all(copy, error);
        return std::nullopt;
    }
    return QString::fromStdString(copy.string());
}

} // namespace qh
