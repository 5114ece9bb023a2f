/*
 * Tests PageActions against a real folder tree. The tree holds pages, a script, a file outside the
 * run's folder, and links that point inside, outside and at the script. opening turns a target
 * into either an address to open or a message text. revealed picks the path to show for a changed
 * file. fixLabel, fixText and askText build the texts sent about a page's problems or about a
 * picked element. Every expected value is checked one case at a time under a trace naming the
 * case.
 */
#include "BuildSide/PageActions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

// A fatal ASSERT here ends only this helper, not the calling SetUp, so a failed open leaves the
// test running without that file.
void writeFile(const QString& path, const QByteArray& bytes = "<html></html>")
{
    // The parent folders are made first because QFile does not create them; this is how "site",
    // "site/docs" and "outside" come to exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A run's folder with pages, a script, and links into and out of it.
class PageFolder : public ::testing::Test {
protected:
    // The tree lies under root: "site" is the run's folder and "outside" is its sibling. The three
    // links each test a different rule: away.html resolves out of the folder, script.html has a
    // page's name but leads to a script, and home.html leads to a page inside.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeFile(folder() + "/index.html");
        writeFile(folder() + "/docs/guide.htm");
        writeFile(folder() + "/logo.svg");
        writeFile(folder() + "/run.sh", "#!/bin/sh\n");
        writeFile(root.filePath("outside/secret.html"));
        ASSERT_TRUE(QFile::link(root.filePath("outside/secret.html"), folder() + "/away.html"));
        // The link's target is run.sh, so telling pages apart by the name alone would wrongly
        // accept script.html.
        ASSERT_TRUE(QFile::link(folder() + "/run.sh", folder() + "/script.html"));
        ASSERT_TRUE(QFile::link(folder() + "/index.html", folder() + "/home.html"));
    }
    // Only a path; the folder exists once the first writeFile has run.
    QString folder() const { return root.filePath("site"); }

    // Removed with its contents when the fixture is destroyed, so each test starts from a fresh
    // tree.
    QTemporaryDir root;
};

TEST_F(PageFolder, OpeningTakesWebAddressesAsWrittenAndOnlyPagesInsideTheFolder)
{
    using O = PageActions::Opening;
    // Expected file addresses use the canonical path, with every link resolved, so "home.html" is
    // expected to open index.html's own address.
    const auto file = [this](const QString& path) {
        return O { QUrl::fromLocalFile(QFileInfo(folder() + path).canonicalFilePath()), std::nullopt };
    };
    const struct {
        const char* name;
        QString target;
        O expected;
    } cases[] = {
        { "a local server", "http://127.0.0.1:5173/", O { QUrl("http://127.0.0.1:5173/"), std::nullopt } },
        { "a web address", "https://example.com/a?b=1",
            O { QUrl("https://example.com/a?b=1"), std::nullopt } },
        { "an address without a host", "http://", O { std::nullopt, PageActions::missingText("http://") } },
        { "a page of the run", "index.html", file("/index.html") },
        { "a page below", "docs/guide.htm", file("/docs/guide.htm") },
        { "a picture page", "logo.svg", file("/logo.svg") },
        { "a link to a page inside", "home.html", file("/index.html") },
        { "a missing page", "gone.html", O { std::nullopt, PageActions::missingText("gone.html") } },
        { "a climb out", "../outside/secret.html", O { std::nullopt, PageActions::outsideText() } },
        { "an absolute path outside", root.filePath("outside/secret.html"),
            O { std::nullopt, PageActions::outsideText() } },
        { "a file address outside", QUrl::fromLocalFile(root.filePath("outside/secret.html")).toString(),
            O { std::nullopt, PageActions::outsideText() } },
        { "a link that leads out", "away.html", O { std::nullopt, PageActions::outsideText() } },
        { "a script", "run.sh", O { std::nullopt, PageActions::notPageText() } },
        { "a link named as a page that leads to a script", "script.html",
            O { std::nullopt, PageActions::notPageText() } },
        { "the folder itself", ".", O { std::nullopt, PageActions::outsideText() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageActions::opening(folder(), c.target), c.expected);
    }
}

// A file that exists inside the folder comes back canonical; every other case, including an empty
// path, falls back to the folder exactly as passed.
TEST_F(PageFolder, RevealShowsAChangedFileOnlyInsideTheFolderElseTheFolder)
{
    // Canonical because the temporary folder's path may itself run through a link, and the shown
    // path is compared with the resolved one.
    const QString canonical = QFileInfo(folder()).canonicalFilePath();
    const struct {
        const char* name;
        QString path;
        QString shown;
    } cases[] = {
        { "a changed file", "docs/guide.htm", canonical + "/docs/guide.htm" },
        { "a deleted file", "old.css", folder() },
        { "a climb out", "../outside/secret.html", folder() },
        { "an absolute path", root.filePath("outside/secret.html"), folder() },
        { "a link that leads out", "away.html", folder() },
        { "nothing", "", folder() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageActions::revealed(folder(), c.path), c.shown);
    }
}

// The label counts every problem, but the text lists at most twelve. With fifteen problems,
// "missing 12" is followed directly by the closing line, "missing 13" never appears, and the
// plural "them" replaces "it".
TEST(PageActionsTexts, FixingThePageListsTwelveProblemsAndCountsThemAll)
{
    using Issue = PagePreviews::Issue;
    const QList<Issue> one { { Issue::Kind::Error, "x is not defined", QStringLiteral("app.js:3") } };
    EXPECT_EQ(PageActions::fixLabel(1), "Fix the problem on the page");
    EXPECT_EQ(PageActions::fixText("index.html", one),
        "What the page index.html reported when it was opened:\n"
        "- x is not defined (app.js:3)\n"
        "Find what causes it. If something comes from outside the project and can't be fixed here, say so in "
        "notes.");

    QList<Issue> fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen.append({ Issue::Kind::Missing, QStringLiteral("missing %1").arg(i), std::nullopt });
    EXPECT_EQ(PageActions::fixLabel(15), "Fix the 15 problems on the page");
    const QString text = PageActions::fixText("http://127.0.0.1:8000/", fifteen);
    EXPECT_TRUE(text.contains("- missing 12\nFind what causes them."));
    EXPECT_FALSE(text.contains("missing 13"));
    // None of the fifteen has a source and the address holds no parentheses, so any "(" would come
    // from an empty source being printed.
    EXPECT_FALSE(text.contains("(")) << "a problem without a source has no parentheses";
}

// The text is forty words joined by runs of spaces and line feeds. It comes out as its first
// thirty words, single-spaced in curly quotes, and the HTML is quoted in a fenced block as given.
TEST(PageActionsTexts, AskingAboutAnElementGivesItsSelectorTagTextAndHtml)
{
    QStringList forty;
    for (int i = 1; i <= 40; ++i)
        forty.append(QStringLiteral("w%1").arg(i));
    const PagePreviews::Element element { "main > button.save", "button", forty.join("  \n"),
        "<button class=\"save\">w1 w2" };
    const QString text = PageActions::askText("index.html", element);
    EXPECT_EQ(text,
        "They said this while pointing at an element on the page index.html:\n"
        "- selector: `main > button.save`\n"
        "- element: <button>\n"
        "- its text: \u201C"
            + forty.mid(0, 30).join(' ')
            + "\u201D\n"
              "- its HTML (start):\n"
              "```html\n"
              "<button class=\"save\">w1 w2\n"
              "```\n"
              "Change that element as asked. Leave the rest of the page as it is unless the request needs "
              "more.");

    // An element with empty text gets no "its text" line at all.
    const PagePreviews::Element silent { "img.logo", "img", "", "<img src=\"logo.svg\">" };
    EXPECT_FALSE(PageActions::askText("index.html", silent).contains("its text"));
}

} // namespace
} // namespace qh
