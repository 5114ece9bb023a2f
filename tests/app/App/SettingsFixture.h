#pragma once

#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Support/Json.h"
#include "app/App/TestFiles.h"
#include "support/KeychainInMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace qh {

// Stores a key as the program does and waits for the key store's answer.
inline Expected<void, KeychainError> storeKey(Preferences& prefs,
    void (Preferences::*set)(const std::optional<QString>&, Preferences::KeyStored),
    const std::optional<QString>& key)
{
    std::optional<Expected<void, KeychainError>> answer;
    (prefs.*set)(key, [&answer](const Expected<void, KeychainError>& stored) { answer = stored; });
    if (!test::waitFor([&answer] { return answer.has_value(); }, 10000)) {
        ADD_FAILURE() << "the key store never answered";
        return Unexpected(KeychainError {});
    }
    return *answer;
}

// Puts a key in a key store as another run of the program left it; the test's thread is
// the GUI thread, which may not touch the key store itself.
inline void plantKey(Keychain& keychain, const QString& account, const std::optional<QString>& key)
{
    std::async(std::launch::async, [&] { return keychain.set(key, account, {}); }).get();
}

// A settings file in a temporary folder, with the keys in memory.
class SettingsFixture : public ::testing::Test {
protected:
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("Settings.json")); }

    // Writes bytes as the settings file, as another run of the program left them (once
    // the open settings' own writes are done).
    void plant(const QJsonObject& settings)
    {
        (void)bytesOnDisk();
        plantFile(settingsPath(), Json::serialize(settings));
    }
    // Removes the settings file once the open settings' own writes are done.
    void removeSettingsFile()
    {
        (void)bytesOnDisk();
        QFile::remove(settingsPath());
    }

    // Once the settings' writes asked for so far are done.
    QByteArray bytesOnDisk() const
    {
        if (m_store) {
            auto done = std::make_shared<bool>(false);
            m_store->afterWrites([done] { *done = true; });
            EXPECT_TRUE(test::waitFor([done] { return *done; }, 10000)) << "the settings were never written";
        }
        return fileBytes(settingsPath());
    }
    // What the file holds now; empty while there is none.
    QJsonObject onDisk() const { return Json::parseObject(bytesOnDisk()).valueOr({}); }

    // Settings as the program reads them at start from what is on disk now.
    Preferences& open(AgentPrograms agents = AgentPrograms::none())
    {
        m_prefs.reset();
        m_store.reset(); // its writes finish before the next run reads the file
        m_store = std::make_unique<SettingsStore>(settingsPath(), readSettings(settingsPath()));
        m_prefs = std::make_unique<Preferences>(*m_store, keys, std::move(agents));
        Preferences* prefs = m_prefs.get();
        EXPECT_TRUE(test::waitFor([prefs] { return prefs->keysKnown(); }, 10000));
        return *m_prefs;
    }

    QTemporaryDir m_dir;
    KeychainInMemory keys;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Preferences> m_prefs;
};

} // namespace qh
