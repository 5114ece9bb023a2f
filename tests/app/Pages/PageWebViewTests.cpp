/*
 * Tests PageWebView, which shows a build folder's page or a dev server's address in a web engine
 * view. It reports through signals how far loading got, the page's problems, and the element a
 * person picks. Also tests PageBridge, whose static helpers decide whether a navigation stays in
 * the card and read tagged messages from the page. The fixture writes a small site into a
 * temporary folder, makes the view with a runner and snapshots, and records every signal as text.
 * showPage takes the address, the folder, an optional version and a reload counter, and a page
 * loads again only when the counter changes.
 */
#include "BuildMode/Snapshots.h"
#include "Pages/CanvasWebView.h"
#include "Pages/PageWebView.h"
#include "Support/ThreadPoolRunner.h"
#include "core/Providers/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace qh {
namespace {

// A build folder with a page that draws a teal block, shows a red picture, runs a module
// script with an import, fetches a data file and asks for a picture that isn't there.
class PageWebViewTest : public ::testing::Test {
protected:
    // The page uses each route the view serves: a module import, a fetch of data.json, a picture
    // with a query, and a picture that is missing. The view is shown at 800 by 600 so that grabs
    // hold real pixels.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QFileInfo(dir.path()).canonicalFilePath();
        put("index.html", R"(<!doctype html><html><head><title>Tide</title>
<style>body{margin:0;background:#fff} #block{width:300px;height:150px;background:rgb(42,157,143)}</style>
<script type="module" src="js/main.mjs"></script></head>
<body><div id="block"></div><img id="red" src="img/red.png?v=1" width="64" height="64">
<img src="img/nothere.png?v=2">
<div id="cta"><button class="btn">Cancel</button><button class="btn is-active primary">Save changes now</button></div>
<script>window.clicks = 0; document.addEventListener('click', () => window.clicks++);</script>
</body></html>)");
        put("js/main.mjs",
            "import { word } from './dep.mjs';\ndocument.body.dataset.module = word;\n"
            "fetch('../data.json').then(r => r.json()).then(d => { document.body.dataset.data = d.tide; "
            "});\n");
        put("js/dep.mjs", "export const word = 'ran';\n");
        put("data.json", R"({"tide": "high"})");
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QDir().mkpath(dir.filePath("img"));
        ASSERT_TRUE(red.save(dir.filePath("img/red.png")));
        view.resize(800, 600);
        view.show();
        connect();
    }

    // Writes bytes to a path in the folder, making its parent folders and replacing any earlier
    // file.
    void put(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Records reaches in order, issues as kind|message|source and picks as selector|tag|text; the
    // fourth picked value is not kept.
    void connect()
    {
        QObject::connect(
            &view, &PageWebView::reached, [this](PageWebView::Reach reach) { reaches.append(reach); });
        QObject::connect(&view, &PageWebView::issue,
            [this](const QString& kind, const QString& message, const QString& source) {
                issues.append(kind + u'|' + message + u'|' + source);
            });
        QObject::connect(&view, &PageWebView::picked,
            [this](const QString& selector, const QString& tag, const QString& text, const QString&) {
                picks.append(selector + u'|' + tag + u'|' + text);
            });
    }

    // Shows a page and waits until it loaded.
    bool show(const QString& page, const std::optional<QString>& version = std::nullopt)
    {
        // Clears reaches so the wait sees only this load, and raises the counter so that even the
        // same address loads again.
        reaches.clear();
        view.showPage(QUrl::fromLocalFile(dir.filePath(page)), folder, version, ++reloads);
        return test::waitFor([this] { return reaches.contains(PageWebView::Reach::Loaded); }, 30000);
    }

    // A script's value in the page.
    QVariant evaluate(const QString& script)
    {
        std::optional<QVariant> value;
        // runJavaScript answers later through its callback. The wait gives it 10 s, and an empty
        // QVariant comes back if no answer arrives.
        view.page().runJavaScript(
            script, QWebEngineScript::MainWorld, [&value](const QVariant& v) { value = v; });
        EXPECT_TRUE(test::waitFor([&value] { return value.has_value(); }, 10000));
        return value.value_or(QVariant());
    }

    int pixels(const QImage& image, QColor colour) const
    {
        // Counts pixels of exactly that colour, with no tolerance.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    }

    QTemporaryDir dir;
    QString folder;
    ThreadPoolRunner runner { 2 };
    QTemporaryDir storeRoot;
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
    // Declared after runner and snapshots, so it is built after them and destroyed before them.
    PageWebView view { runner, snapshots };
    QList<PageWebView::Reach> reaches;
    QStringList issues;
    QStringList picks;
    int reloads = 0;
};

TEST_F(PageWebViewTest, AFolderPageLoadsWithItsPicturesModulesAndData)
{
    ASSERT_TRUE(show("index.html"));
    // Loading is reported before Loaded.
    EXPECT_EQ(reaches.first(), PageWebView::Reach::Loading);
    ASSERT_TRUE(
        test::waitFor([this] { return evaluate("document.body.dataset.data || ''").toString() == "high"; }));
    EXPECT_EQ(evaluate("document.body.dataset.module").toString(), "ran");
    // The folder is served under its own scheme rather than file:, and the page counts as a secure
    // context.
    EXPECT_EQ(evaluate("location.origin").toString(), "quillhaven-page://site");
    EXPECT_TRUE(evaluate("window.isSecureContext").toBool());
    ASSERT_TRUE(test::waitFor([this] { return !issues.isEmpty(); }));
    // Only the missing picture is reported, named by its folder path without the ?v=2 query and
    // with no source.
    EXPECT_EQ(issues, QStringList { QStringLiteral("missing|Couldn’t load img/nothere.png|") });

    // What is drawn is the page: the teal block and the red picture.
    ASSERT_TRUE(
        test::waitFor([this] { return pixels(view.view().grab().toImage(), QColor(255, 0, 0)) >= 4000; }));
    const QImage drawn = view.view().grab().toImage();
    EXPECT_GE(pixels(drawn, QColor(42, 157, 143)), 44000);

    // The same address again changes nothing; a raised counter loads again, and shows
    // what the folder holds now.
    reaches.clear();
    // Uses the same counter as the last load.
    view.showPage(QUrl::fromLocalFile(dir.filePath("index.html")), folder, std::nullopt, reloads);
    QTest::qWait(200);
    EXPECT_TRUE(reaches.isEmpty());
    // The module changes on disk, and loading with a raised counter runs the new one, so nothing
    // from the first load is served again.
    put("js/dep.mjs", "export const word = 'again';\n");
    ASSERT_TRUE(show("index.html"));
    ASSERT_TRUE(test::waitFor(
        [this] { return evaluate("document.body.dataset.module || ''").toString() == "again"; }));
}

TEST_F(PageWebViewTest, AnEarlierVersionComesFromItsSnapshot)
{
    // Skipped where git can't be found.
    QH_NEEDS_PROGRAM(GitRunner::located(), "git");
    put("index.html", "<title>then</title><p>then</p>");
    put("docs/index.html", "<title>then docs</title>");
    // git runs off the GUI thread, as the program runs it.
    const auto then = test::onWorker([this] { return snapshots->snapshot(folder); });
    ASSERT_TRUE(then);
    put("index.html", "<title>now</title><p>now</p>");

    // With the version, index.html comes from the snapshot, although the folder now holds the
    // newer page.
    ASSERT_TRUE(show("index.html", *then));
    EXPECT_EQ(view.page().title(), "then");
    ASSERT_TRUE(show("docs", *then)); // a folder is its index.html
    EXPECT_EQ(view.page().title(), "then docs");
    // Without a version, the folder as it is now shows.
    ASSERT_TRUE(show("index.html"));
    EXPECT_EQ(view.page().title(), "now");
}

TEST_F(PageWebViewTest, PointingPicksTheElementPressedOnAndKeepsTheClickFromThePage)
{
    ASSERT_TRUE(show("index.html"));
    // Pointing is turned on with the view engaged; the crosshair cursor on the document root shows
    // the page is ready before the click.
    view.setEngaged(true);
    view.setPointing(true);
    ASSERT_TRUE(test::waitFor(
        [this] { return evaluate("document.documentElement.style.cursor").toString() == "crosshair"; }));
    // The centre of the second button in #cta, in the view's coordinates.
    const QVariantList box
        = evaluate("(() => { const r = document.querySelectorAll('#cta button')[1]"
                   ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
              .toList();
    ASSERT_EQ(box.size(), 2);
    // Mouse events go to the focus proxy, the widget that takes the view's input.
    QWidget* input = view.view().focusProxy();
    ASSERT_TRUE(input);
    const QPoint at(box[0].toInt(), box[1].toInt());
    QTest::mouseMove(input, at);
    QTest::mousePress(input, Qt::LeftButton, {}, at);
    QTest::mouseRelease(input, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitFor([this] { return !picks.isEmpty(); }));
    // The pick names the element by a selector built from its parent's id, its classes and its
    // place among siblings, then its tag and its text. The page's own click listener saw nothing.
    EXPECT_EQ(picks.first(), "#cta > button.btn.primary:nth-of-type(2)|button|Save changes now");
    EXPECT_EQ(evaluate("window.clicks").toInt(), 0);

    // Pointing off: the page takes its clicks again.
    view.setPointing(false);
    // A short wait lets the change reach the page before the next click.
    QTest::qWait(100);
    QTest::mousePress(input, Qt::LeftButton, {}, at);
    QTest::mouseRelease(input, Qt::LeftButton, {}, at);
    EXPECT_TRUE(test::waitFor([this] { return evaluate("window.clicks").toInt() == 1; }));
    // That second click was not picked.
    EXPECT_EQ(picks.size(), 1);
}

TEST_F(PageWebViewTest, LinksOpenOutsideOnlyWhenThePersonClicksThem)
{
    put("links.html", R"(<title>links</title><a id="out" href="https://example.com/">out</a>
<a id="mail" href="mailto:a@b.c">mail</a><a id="win" target="_blank" href="https://example.org/">win</a>
<a id="file" href="index.html">home</a>)");
    QList<QUrl> opened;
    // The opener receives every address that is to open outside the card.
    view.setOpener([&opened](const QUrl& url) { opened.append(url); });
    ASSERT_TRUE(show("links.html"));
    view.setEngaged(true);

    // A script's click opens nothing, in the card or outside.
    evaluate("document.getElementById('out').click(); document.getElementById('win').click(); true");
    // Half a second allows any script navigation to happen; none opens outside, and the card keeps
    // links.html.
    QTest::qWait(500);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(view.page().title(), "links");

    // The person's click on an outside link opens it outside; the card keeps its page.
    const auto press = [this](const char* id) {
        // Presses 3 px in from the link's left edge, on its middle row, with real mouse events.
        const QVariantList box
            = evaluate(QStringLiteral("(() => { const r = document.getElementById('%1')"
                                      ".getBoundingClientRect(); return [r.x + 3, r.y + r.height / 2]; })()")
                           .arg(QLatin1String(id)))
                  .toList();
        ASSERT_EQ(box.size(), 2);
        QWidget* input = view.view().focusProxy();
        const QPoint at(box[0].toInt(), box[1].toInt());
        QTest::mouseMove(input, at);
        QTest::mousePress(input, Qt::LeftButton, {}, at);
        QTest::mouseRelease(input, Qt::LeftButton, {}, at);
    };
    press("out");
    ASSERT_TRUE(test::waitFor([&opened] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl> { QUrl("https://example.com/") });
    press("mail");
    QTest::qWait(300);
    EXPECT_EQ(opened.size(), 1); // only web addresses leave
    EXPECT_EQ(view.page().title(), "links");
    // A link to another file of the folder opens in the card.
    press("file");
    // A same-folder link loads in the card, so the title becomes that of index.html.
    EXPECT_TRUE(test::waitFor([this] { return view.page().title() == "Tide"; }, 10000));
}

TEST_F(PageWebViewTest, ADevServersPageLoadsAgainOnEveryReload)
{
    // A local HTTP server that answers every request with the same small page.
    test::LoopbackHttpServer server;
    server.respondWith([](const test::RecordedRequest&) {
        return test::ScriptedReply::whole(200, "<title>Served</title><body>served</body>", "text/html");
    });
    connect();
    for (int round = 1; round <= 3; ++round) {
        reaches.clear();
        // Each round raises the counter.
        view.showPage(server.url(QStringLiteral("/")), folder, std::nullopt, ++reloads);
        EXPECT_TRUE(test::waitFor([this] { return reaches.contains(PageWebView::Reach::Loaded); }, 30000))
            << "round " << round;
    }
    // At least three requests means each reload reached the server rather than a cache.
    EXPECT_GE(server.requests().size(), 3);
}

TEST(PageBridgeTest, NavigationStaysOnThePagesOwnSite)
{
    const QUrl folderPage("quillhaven-page://site/index.html");
    const QUrl devServer("http://localhost:5173/");
    // Before anything loads, every address stays. After that, the main frame stays on its home's
    // own scheme, host and port, and on data addresses; an outside address, another port or a file
    // address leaves. A subframe's address stays, whatever it is.
    const struct {
        const char* name;
        QUrl url;
        std::optional<QUrl> home;
        bool mainFrame;
        bool stays;
    } cases[] = {
        { "nothing loaded yet", QUrl("https://example.com/"), std::nullopt, true, true },
        { "another file", QUrl("quillhaven-page://site/about.html"), folderPage, true, true },
        { "data", QUrl("data:text/html,hi"), folderPage, true, true },
        { "outside from a file", QUrl("https://example.com/"), folderPage, true, false },
        { "outside frame", QUrl("https://example.com/"), folderPage, false, true },
        { "same dev server", QUrl("http://localhost:5173/about"), devServer, true, true },
        { "other port", QUrl("http://localhost:3000/"), devServer, true, false },
        { "file address", QUrl("file:///etc/passwd"), devServer, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageBridge::staysInPage(c.url, c.home, c.mainFrame), c.stays);
    }
}

TEST(PageBridgeTest, MessagesAreCheckedAndClipped)
{
    // Only lines that begin with this tag are read.
    const QString tag = PageBridge::tag();
    QString sixty;
    // Builds 100 words, w0 to w99, each followed by a space; the issue keeps the first sixty of
    // them.
    for (int i = 0; i < 100; ++i)
        sixty += QStringLiteral("w%1 ").arg(i);
    using Issue = PageBridge::Issue;
    const struct {
        const char* name;
        QString line;
        std::optional<PageBridge::Message> expected;
    } cases[] = {
        { "untagged", R"({"type":"issue","message":"x"})", std::nullopt },
        { "not json", tag + "{", std::nullopt },
        { "no type", tag + R"({"message":"x"})", std::nullopt },
        { "unknown type", tag + R"({"type":"other"})", std::nullopt },
        { "warning is an error", tag + R"({"type":"issue","kind":"warning","message":"x","source":"a.js:1"})",
            Issue { Issue::Kind::Error, "x", "a.js:1" } },
        { "missing", tag + R"({"type":"issue","kind":"missing","message":7})",
            Issue { Issue::Kind::Missing, "", "" } },
        { "long message", tag + R"({"type":"issue","kind":"console","message":")" + sixty + R"("})",
            Issue { Issue::Kind::Console, sixty.section(u' ', 0, 59), "" } },
        { "picked",
            tag + R"({"type":"picked","selector":"#a","tag":"div","text":)" + QString(R"(")")
                + QString(300, u'x') + R"("})",
            PageBridge::Picked { "#a", "div", QString(200, u'x'), "" } },
        { "result", tag + R"({"type":"result","id":"7","ok":true,"value":{"a":1}})",
            PageBridge::Result { "7", true, QJsonObject { { "a", 1 } } } },
        { "result without ok", tag + R"({"type":"result","id":"7","value":1})", std::nullopt },
    };
    // read() turns a line into an Issue, a Picked or a Result, or into nothing when the line is
    // untagged, not JSON, has no type or has an unknown type. A warning is kept as an Error. A
    // message that is not a string reads as empty, and so does a missing source. Picked text is
    // cut from 300 characters to 200, and a result needs ok.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageBridge::read(c.line), c.expected);
    }
    // A tagged line longer than longestLine, here the tag plus that many spaces, reads as nothing.
    EXPECT_FALSE(PageBridge::read(tag + QString(PageBridge::longestLine, u' ')));
}

} // namespace
} // namespace qh
