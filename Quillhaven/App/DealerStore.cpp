/*
 * Keeps the person's dealer lenses in memory and mirrors them into one JSON file, using a
 * WholeFile that reads and writes on its worker. The constructor starts the read, and until it
 * answers, saves only queue. loadedFrom lays any changes made in the meantime over what the file
 * held, then replays the queued saves. A save marks the lenses unsaved and schedules writeUnsaved
 * for the next turn of the event loop. written clears m_writing, starts the next write for changes
 * made during the last one, and then tells the callers. QPointer guards drop any answer that
 * arrives after the store is gone.
 */
#include "App/DealerStore.h"

#include "Store/ProjectStore.h"
#include "Support/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace qh {

namespace {

// The fixed explanation is followed by the file's fate, which written later changes from "will be
// set aside" to the name it was set aside under.
QString unreadableFile(const QString& fate)
{
    return QStringLiteral(
               "Your own dealers couldn't be read from Dealers.json, so only the built-in ones are "
               "shown. ")
        + fate;
}

// The file's bytes, on the worker.
Expected<QByteArray, QString> encoded(const DealerStore::File& file)
{
    // This runs inside the job handed to writeInBackground, so the encoding happens on the worker;
    // an encoding error becomes a sentence for the person.
    auto bytes = Json::encode(file);
    if (!bytes)
        return Unexpected(QStringLiteral("Couldn't save Dealers.json: ") + bytes.error().message());
    return *bytes;
}

} // namespace

DealerStore::DealerStore(QObject* parent)
    : DealerStore(defaultPath(), {}, parent)
{
}

DealerStore::DealerStore(QString path, WholeFile::Clock clock, QObject* parent)
    : QObject(parent)
    , m_file(std::move(path), std::move(clock))
{
    // The read starts at once, and m_loaded stays false until it answers, so saves asked for
    // before then wait in m_savesBeforeLoad.
    load();
}

// The job captures a File built by value, so the worker still has the lenses after this object is
// gone; nothing is written when m_unsaved is false.
DealerStore::~DealerStore()
{
    // The file's worker finishes this write before it stops, also while another is under
    // way; no one is told.
    if (m_unsaved)
        m_file.writeInBackground([file = File { m_overrides, m_custom }] { return encoded(file); });
}

QString DealerStore::defaultPath()
{
    // The file sits in the same folder as the configured library file, whatever that file is
    // named.
    return QFileInfo(ProjectStore::configuredPath()).dir().filePath(QStringLiteral("Dealers.json"));
}

void DealerStore::load()
{
    // The read may answer after the store has been destroyed; the QPointer turns that answer into
    // a no-op.
    const QPointer<DealerStore> self(this);
    m_file.readInBackground([self](const std::optional<QByteArray>& bytes) {
        if (self)
            self->loadedFrom(bytes);
    });
}

void DealerStore::loadedFrom(const std::optional<QByteArray>& bytes)
{
    // This is set first so that the replayed save below goes on to write instead of queuing itself
    // again behind a read that is already over.
    m_loaded = true;
    if (bytes) {
        if (auto file = Json::decode<File>(*bytes)) {
            // What the person changed meanwhile stands over what the file held.
            QMap<QString, DealerProfile> overrides = file->overrides;
            overrides.insert(m_overrides);
            QList<DealerProfile> custom = file->custom;
            // Own lenses are matched by id: a lens with the same id replaces the file's copy in
            // the file's order, and a new id goes to the end.
            for (const DealerProfile& lens : std::as_const(m_custom)) {
                const auto same = std::ranges::find(custom, lens.id, &DealerProfile::id);
                if (same != custom.end())
                    *same = lens;
                else
                    custom.append(lens);
            }
            setOverrides(overrides);
            setCustom(custom);
        } else {
            // Bytes that don't decode mark the file unusable; a missing file (no bytes) simply
            // leaves the lenses as they are, with no problem.
            m_file.markUnusable();
        }
    }
    // This is checked whether or not bytes arrived, so any unusable state of m_file yields the
    // notice.
    if (m_file.isUnusable()) {
        m_problem
            = unreadableFile(QStringLiteral("The file is kept: it is set aside before any dealer is saved."));
    }
    // m_saveBeforeLoad is true even for saves with no callback, so those still lead to one write;
    // all waiting callers get that write's result.
    if (std::exchange(m_saveBeforeLoad, false)) {
        const QList<Saved> waiting = std::exchange(m_savesBeforeLoad, {});
        save([waiting](const SaveResult& result) {
            for (const Saved& told : waiting)
                told(result);
        });
    }
    // The signal comes after the replayed save has set m_unsaved, so an afterSaves that retries on
    // it queues behind that write.
    Q_EMIT loaded();
}

void DealerStore::setOverrides(const QMap<QString, DealerProfile>& overrides)
{
    // Equal collections emit nothing, so listeners hear only real changes.
    if (overrides == m_overrides)
        return;
    m_overrides = overrides;
    Q_EMIT overridesChanged();
}

void DealerStore::setCustom(const QList<DealerProfile>& custom)
{
    if (custom == m_custom)
        return;
    m_custom = custom;
    Q_EMIT customChanged();
}

QList<DealerProfile> DealerStore::all() const
{
    QList<DealerProfile> lenses;
    // Each built-in is replaced by its override under the same id, keeping the built-ins' order,
    // followed by the person's own lenses.
    for (const DealerProfile& builtIn : DealerProfile::builtIns())
        lenses.append(m_overrides.value(builtIn.id, builtIn));
    lenses.append(m_custom);
    return lenses;
}

// This is a linear search over all(); an unknown id or no id falls back to quill, using its
// override when quill has been edited.
DealerProfile DealerStore::profile(const std::optional<QString>& id) const
{
    if (id) {
        for (const DealerProfile& lens : all()) {
            if (lens.id == *id)
                return lens;
        }
    }
    const DealerProfile& quill = DealerProfile::quill();
    return m_overrides.value(quill.id, quill);
}

bool DealerStore::isEdited(const QString& id) const
{
    return m_overrides.contains(id);
}

void DealerStore::update(const DealerProfile& lens, Saved saved)
{
    // An edit of a built-in goes into the overrides by id. An edit of an own lens applies only
    // when that id is already there; otherwise nothing changes, but the save still runs.
    if (lens.builtIn) {
        auto overrides = m_overrides;
        overrides.insert(lens.id, lens);
        setOverrides(overrides);
    } else {
        auto custom = m_custom;
        const auto same = std::ranges::find(custom, lens.id, &DealerProfile::id);
        if (same != custom.end()) {
            *same = lens;
            setCustom(custom);
        }
    }
    save(std::move(saved));
}

DealerProfile DealerStore::add(const std::optional<DealerProfile>& from, Saved saved)
{
    const DealerProfile& quill = DealerProfile::quill();
    DealerProfile lens;
    // The id is "custom-" plus the first 8 characters of a fresh UUID in lower case, e.g.
    // "custom-3f2a9c1b".
    lens.id
        = QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    // A copy takes the source's fields with " copy" added to its name; builtIn is forced to false
    // below, so a copy of a built-in becomes the person's own.
    if (from) {
        lens.name = from->name + QStringLiteral(" copy");
        lens.helps = from->helps;
        lens.instructions = from->instructions;
        lens.emblem = from->emblem;
        lens.temperature = from->temperature;
    } else {
        lens.name = QStringLiteral("New dealer");
        lens.helps = QStringLiteral("Describe how this dealer helps.");
        lens.instructions = quill.instructions;
        lens.emblem = QStringLiteral("spark");
        lens.temperature = quill.temperature;
    }
    lens.builtIn = false;
    // The new lens is appended, keeping own lenses in the order they were added.
    setCustom(m_custom + QList { lens });
    save(std::move(saved));
    return lens;
}

void DealerStore::remove(const QString& id, Saved saved)
{
    auto custom = m_custom;
    // Every own lens with that id goes; built-in ids are never in m_custom, so for those only the
    // save happens.
    custom.removeIf([&](const DealerProfile& lens) { return lens.id == id; });
    setCustom(custom);
    save(std::move(saved));
}

void DealerStore::afterSaves(std::function<void()> then)
{
    // Before the read, this re-enters once on loaded; by then the replayed saves are pending, so
    // `then` waits for them too.
    if (!m_loaded) {
        // The saves waiting for the file are asked for once it is read; then comes this.
        const QPointer<DealerStore> self(this);
        connect(
            this, &DealerStore::loaded, this,
            [self, then = std::move(then)] {
                if (self)
                    self->afterSaves(then);
            },
            Qt::SingleShotConnection);
        return;
    }
    // `then` joins the callbacks of the write that takes the pending changes, ignoring that
    // write's result.
    if (m_unsaved) {
        // The write that takes the changes so far comes after every earlier one.
        m_toldOfNextWrite.append([then = std::move(then)](const SaveResult&) { then(); });
        return;
    }
    // With nothing pending, the call is handed to m_file's afterWork.
    m_file.afterWork(std::move(then));
}

void DealerStore::save(Saved saved)
{
    // Before the read, only the wish to save and the callback are kept; loadedFrom turns them into
    // one save.
    if (!m_loaded) {
        m_saveBeforeLoad = true;
        if (saved)
            m_savesBeforeLoad.append(std::move(saved));
        return;
    }
    m_unsaved = true;
    if (saved)
        m_toldOfNextWrite.append(std::move(saved));
    // While a write is in flight, written starts the next one; if m_writeSoon was already set, a
    // timer is already waiting. std::exchange sets the flag either way.
    if (m_writing || std::exchange(m_writeSoon, true))
        return;
    // A keystroke's frame is shown before its write starts, and the other changes of
    // this turn go with it.
    QTimer::singleShot(0, this, [this] {
        m_writeSoon = false;
        writeUnsaved();
    });
}

void DealerStore::writeUnsaved()
{
    // This returns early when nothing new is pending or when a write is already on the worker.
    if (!m_unsaved || m_writing)
        return;
    m_unsaved = false;
    m_writing = true;
    const QPointer<DealerStore> self(this);
    // The lenses are copied as they stand when the write starts, and the waiting callbacks are
    // moved out, so later saves collect for the following write.
    m_file.writeInBackground([file = File { m_overrides, m_custom }] { return encoded(file); },
        [self, told = std::exchange(m_toldOfNextWrite, {})](const SaveResult& result) {
            if (self)
                self->written(result, told);
        });
}

void DealerStore::written(const SaveResult& result, const QList<Saved>& told)
{
    m_writing = false;
    // This rewrites only a notice that already exists, and only once m_file reports where the
    // unreadable file was set aside.
    if (const auto aside = m_file.setAsidePath(); m_problem && aside) {
        m_problem
            = unreadableFile(QStringLiteral("The file was kept as “%1”.").arg(QFileInfo(*aside).fileName()));
    }
    // What changed while this write was under way goes next, before anyone is told, so
    // that an answer which waits for the saves finds that write asked for.
    writeUnsaved();
    // Each caller gets the result of the write that took its change.
    for (const Saved& saved : told)
        saved(result);
}

} // namespace qh
