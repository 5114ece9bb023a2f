#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include "Chrome/LibraryProblemView.h"
#include "Controls/PaperPanel.h"
#include "Controls/SoftButton.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

namespace qh::apptest {
namespace {

// A library that is no database never opens; the screen's ways out act on the model.
TEST_F(AppTest, TheLibraryProblemScreenConfirmsBeforeStartingANewLibrary)
{
    const QByteArray junk = QByteArray("not a database").repeated(100);
    {
        QFile file(libraryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    AppModel& model = start();
    ASSERT_TRUE(model.storeError());
    for (const bool dark : { false, true }) {
        const DeckTheme theme = dark ? DeckTheme::paperDark() : DeckTheme::paperLight();
        LibraryProblemView view(model, *model.storeError(), theme);
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.messageLabel()->text(), *model.storeError());
        EXPECT_TRUE(view.messageLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A long sentence wraps in the column and the panel grows; nothing is cut.
        const int shortHeight = view.panel()->height();
        view.setMessage(model.storeError()->repeated(6));
        EXPECT_GT(view.panel()->height(), shortHeight);
        EXPECT_TRUE(QRect(QPoint(0, 0), view.size()).contains(view.panel()->geometry()));
        view.repaint();
        test::saveSpecimen(view.grab().toImage(),
            dark ? QStringLiteral("library-problem-dark") : QStringLiteral("library-problem-light"));
    }

    LibraryProblemView view(model, *model.storeError(), DeckTheme::paperLight());
    // Cancelled, nothing changes; confirmed, the library is set aside and a new one opens.
    view.startFreshButton()->click();
    ASSERT_EQ(prompts.confirmations.size(), 1);
    EXPECT_EQ(
        prompts.confirmations.first(), QStringLiteral("Start a new library?|Set It Aside and Start Fresh"));
    settle();
    EXPECT_TRUE(model.storeError());
    EXPECT_EQ(QFileInfo(libraryPath()).size(), junk.size());
    prompts.confirmAnswer = true;
    view.startFreshButton()->click();
    settle();
    EXPECT_FALSE(model.storeError());
    EXPECT_NE(model.session(), nullptr);
}

} // namespace
} // namespace qh::apptest
