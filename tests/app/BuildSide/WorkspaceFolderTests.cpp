#include "BuildSide/WorkspaceFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

// A home of its own, with user folders named as the desktop writes them.
class WorkspaceFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        home = root.filePath("home/al");
        for (const char* folder : { "home/al/Documents/novel", "home/al/Downloads", "home/al/Desktop",
                 "home/al/Work/Docs", "elsewhere/project" })
            ASSERT_TRUE(QDir(root.path()).mkpath(folder));
        userDirs = "# written by xdg-user-dirs-update\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                   "XDG_PUBLICSHARE_DIR=\"$HOME/Work/Docs\"\n"
                   "XDG_TEMPLATES_DIR=\"$HOME/\"\n";
    }

    QStringList refused() const { return WorkspaceFolder::refused(home, userDirs); }
    QString at(const QString& path) const { return root.filePath(path); }

    QTemporaryDir root;
    QString home;
    QString userDirs;
};

TEST_F(WorkspaceFolderTest, TheSystemsTopFoldersTheHomeAndItsUserFoldersAreRefusedExactly)
{
    struct Case {
        QString path;
        bool refused;
    };
    const Case cases[] = {
        { "/", true },
        { "/usr", true },
        { "/etc/", true },
        { "/tmp", true },
        { "/home", true },
        { "/usr/local/src", false },
        { home, true },
        { home + "/", true },
        { home + "/Documents", true },
        { home + "/Downloads", true },
        { home + "/Work/Docs", true }, // a user folder the file names elsewhere
        { home + "/Desktop", true }, // the desktop's folder when the file names none
        { home + "/Documents/novel", false },
        { home + "/Work", false },
        { home + "/Documents/../Documents/novel", false },
        { home + "/Documents/novel/..", true },
        { at("elsewhere/project"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(WorkspaceFolder::tooBroad(c.path, refused()), c.refused);
    }
    // A folder in the temporary folder is fine: that is where the tests build.
    EXPECT_FALSE(WorkspaceFolder::tooBroad(root.path()));
}

TEST_F(WorkspaceFolderTest, LinksAreResolvedOnBothSides)
{
    // Into the list: a link to the home, or to Documents, is the folder it names.
    ASSERT_TRUE(QFile::link(home, at("to-home")));
    ASSERT_TRUE(QFile::link(home + "/Documents", at("elsewhere/docs")));
    ASSERT_TRUE(QFile::link(home + "/Documents/novel", at("elsewhere/novel")));
    EXPECT_TRUE(WorkspaceFolder::tooBroad(at("to-home"), refused()));
    EXPECT_TRUE(WorkspaceFolder::tooBroad(at("elsewhere/docs"), refused()));
    EXPECT_FALSE(WorkspaceFolder::tooBroad(at("elsewhere/novel"), refused()));
    EXPECT_EQ(WorkspaceFolder::normalise(at("elsewhere/novel")),
        WorkspaceFolder::normalise(home + "/Documents/novel"));

    // Out of it: a home that is itself a link is refused in its resolved form, and a
    // user folder that links out of the home takes its target with it.
    ASSERT_TRUE(QFile::link(at("elsewhere"), home + "/Projects"));
    const QString linkedHome = at("linked-home");
    ASSERT_TRUE(QFile::link(home, linkedHome));
    const QStringList viaLink = WorkspaceFolder::refused(linkedHome, "XDG_MUSIC_DIR=\"$HOME/Projects\"\n");
    EXPECT_TRUE(WorkspaceFolder::tooBroad(home, viaLink));
    EXPECT_TRUE(WorkspaceFolder::tooBroad(at("elsewhere"), viaLink));
    EXPECT_FALSE(WorkspaceFolder::tooBroad(at("elsewhere/project"), viaLink));
}

TEST_F(WorkspaceFolderTest, TheRefusalNamesTheHomeOrTheFoldersOwnName)
{
    EXPECT_EQ(WorkspaceFolder::refusedName(WorkspaceFolder::normalise(home), home), "your home folder");
    EXPECT_EQ(WorkspaceFolder::refusedName(home + "/Documents", home), "Documents");
    EXPECT_EQ(WorkspaceFolder::refusedName("/", home), "/");
    EXPECT_EQ(WorkspaceFolder::refusedText("Documents"), "Choose a project folder, not Documents.");

    const WorkspaceFolder::Look missing = WorkspaceFolder::look(at("elsewhere/gone"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.tooBroad);
    EXPECT_TRUE(WorkspaceFolder::look(at("elsewhere/project")).exists);
}

} // namespace
} // namespace qh
