#pragma once

#include "App/WholeFile.h"
#include "Dealing/DealerProfile.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

#include <optional>

namespace qh {

// What the person changed of the dealer lenses: edited versions of built-in lenses and
// lenses of their own, kept in "Dealers.json" beside the library. It is the only reader
// and writer of that file: it reads it once, from its creation on, and writes it whole
// after changes, both on the file's worker. The lenses read arrive through the change
// signals; a change made before they did is kept over them. A file that is there but
// can't be read or understood is kept: it is set aside before the next save (which is
// refused while that fails), and `problem` says so. Main thread only.
//
// A save costs the GUI thread a copy of two shared collections: the file is encoded and
// written on the worker. Saves asked for in one turn of the event loop, or while a write
// is under way, become one write of the lenses as they are when it starts, whose answer
// each of them gets. Going away, the store writes what it still has to.
class DealerStore final : public QObject {
    Q_OBJECT
public:
    // A sentence for the person when saving failed; the lenses stay in memory and reach
    // the file with the next save that works.
    using SaveResult = Expected<void, QString>;
    // Told, on the GUI thread, how a save went.
    using Saved = std::function<void(const SaveResult&)>;

    // The file as stored: edited built-in lenses by id, and the person's own in order.
    struct File {
        QMap<QString, DealerProfile> overrides;
        QList<DealerProfile> custom;

        template<class V>
        void describe(V& v)
        {
            v("overrides", overrides);
            v("custom", custom);
        }
    };

    // The store of "Dealers.json" in the folder of the configured library.
    explicit DealerStore(QObject* parent = nullptr);
    DealerStore(QString path, WholeFile::Clock clock, QObject* parent = nullptr);
    ~DealerStore() override;

    // "Dealers.json" beside the library file the program is configured to use.
    static QString defaultPath();

    const QString& path() const { return m_file.path(); }

    // Edited versions of built-in lenses, by the built-in's id.
    const QMap<QString, DealerProfile>& overrides() const { return m_overrides; }
    // The person's own lenses, in the order they were added.
    const QList<DealerProfile>& custom() const { return m_custom; }
    // Change the collections without saving; the caller saves.
    void setOverrides(const QMap<QString, DealerProfile>& overrides);
    void setCustom(const QList<DealerProfile>& custom);

    // Every lens to offer: the built-ins (edited where edited), then the person's own.
    QList<DealerProfile> all() const;
    // The lens with that id; the default lens (edited when edited) without one.
    DealerProfile profile(const std::optional<QString>& id = std::nullopt) const;
    bool isEdited(const QString& id) const;

    // Each changes the lenses at once and then saves, also when it changed nothing.
    void update(const DealerProfile& lens, Saved saved = {});
    // A new lens of the person, copied from `from` or made from the default lens.
    DealerProfile add(const std::optional<DealerProfile>& from = std::nullopt, Saved saved = {});
    // Removes the person's lenses with that id; built-in lenses are only ever restored.
    void remove(const QString& id, Saved saved = {});
    void save(Saved saved = {});

    // `then` runs once the file has been read and the saves asked for so far are done.
    void afterSaves(std::function<void()> then);

    // Whether the file has been read (or found missing or unusable).
    bool isLoaded() const { return m_loaded; }
    // Why the lenses found at start were not used, for the first session's notice.
    const std::optional<QString>& problem() const { return m_problem; }

Q_SIGNALS:
    void overridesChanged();
    void customChanged();
    void loaded();

private:
    void load();
    void loadedFrom(const std::optional<QByteArray>& bytes);
    // Writes the lenses as they are now, unless a write is still under way (its answer
    // starts the next one).
    void writeUnsaved();
    void written(const SaveResult& result, const QList<Saved>& told);

    WholeFile m_file;
    QMap<QString, DealerProfile> m_overrides;
    QList<DealerProfile> m_custom;
    std::optional<QString> m_problem;
    bool m_loaded = false;
    // Saves asked for before the file was read wait for it, so they keep what it holds.
    QList<Saved> m_savesBeforeLoad;
    bool m_saveBeforeLoad = false;
    // Changes no write has taken yet, and who waits for the write that takes them.
    bool m_unsaved = false;
    QList<Saved> m_toldOfNextWrite;
    bool m_writeSoon = false; // a write is asked for at the end of this turn of the event loop
    bool m_writing = false; // a write is on the worker and has not answered yet
};

} // namespace qh
