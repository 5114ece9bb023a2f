#pragma once

#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Store/KeychainInMemory.h"
#include "Support/Json.h"
#include "app/App/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace qh {

// A settings file in a temporary folder, with the keys in memory.
class SettingsFixture : public ::testing::Test {
protected:
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("Settings.json")); }

    // Writes bytes as the settings file, as another run of the program left them.
    void plant(const QJsonObject& settings) { plantFile(settingsPath(), Json::serialize(settings)); }

    QByteArray bytesOnDisk() const { return fileBytes(settingsPath()); }
    // What the file holds now; empty while there is none.
    QJsonObject onDisk() const { return Json::parseObject(bytesOnDisk()).valueOr({}); }

    // Settings as the program reads them at start from what is on disk now.
    Preferences& open(AgentPrograms agents = AgentPrograms::none())
    {
        m_prefs.reset();
        m_store = std::make_unique<SettingsStore>(settingsPath());
        m_prefs = std::make_unique<Preferences>(*m_store, keys, std::move(agents));
        return *m_prefs;
    }

    QTemporaryDir m_dir;
    KeychainInMemory keys;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Preferences> m_prefs;
};

} // namespace qh
