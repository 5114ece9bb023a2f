/*
 * Builds the About pane as one centred column inside a paper panel: the painted icon and wordmark,
 * the version line, update controls, the site links, a divider, and the backup block. Three small
 * painted widgets in the anonymous namespace each draw one piece at a fixed size. Back Up Now and
 * Show Backups act only while the app model exists. A backup failure, if the model reports one,
 * appears on an attention line that otherwise stays hidden.
 */
#include "Settings/AboutSettings.h"

#include "App/AppModel.h"
#include "Controls/PaperPanel.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftLink.h"
#include "Controls/SoftText.h"
#include "Design/Brand/AppIconArtwork.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Wordmark.h"
#include "Providers/Site.h"
#include "Settings/PaneLayout.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#ifndef QH_BUILD
// A build that defines no build number of its own gets "1" here, the same value versionLine() uses
// for an empty build.
#define QH_BUILD "1"
#endif

namespace qh {

namespace {

class IconPicture final : public QWidget {
public:
    // The artwork is painted into the whole widget rectangle, so this fixed square also fixes the
    // icon's drawn size.
    IconPicture() { setFixedSize(104, 104); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppIconArtwork().paint(painter, QRectF(rect()));
    }
};

class WordmarkPicture final : public QWidget {
public:
    explicit WordmarkPicture(const DeckTheme& theme)
        : m_mark { theme.ink, 18, Brand::copper }
    {
        // The widget is sized from the wordmark's own size hint, rounded to whole pixels, plus 2
        // pixels in width and height.
        setFixedSize(m_mark.sizeHint().toSize() + QSize(2, 2));
        setAccessibleName(Wordmark::accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_mark.paint(painter, QRectF(rect()));
    }

private:
    Wordmark m_mark;
};

class DividerLine final : public QWidget {
public:
    explicit DividerLine(const QColor& color)
        : m_color(color)
    {
        // The rule is one pixel tall and sits at y = 8 in a 17-pixel band, leaving 8 pixels above
        // and 8 below. Its width comes from the layout.
        setFixedHeight(17);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 8, width(), 1), m_color); }

private:
    QColor m_color;
};

} // namespace

QString AboutSettings::versionLine(const QString& version, const QString& build)
{
    // Each empty part falls back on its own. ("2.3", "45") gives "Version 2.3 (45)", and ("", "")
    // gives "Version 1.0 (1)".
    return QStringLiteral("Version %1 (%2)")
        .arg(version.isEmpty() ? QStringLiteral("1.0") : version,
            build.isEmpty() ? QStringLiteral("1") : build);
}

QString AboutSettings::versionLine()
{
    // The version is whatever the application object was given, and an empty one shows as 1.0.
    return versionLine(QCoreApplication::applicationVersion(), QStringLiteral(QH_BUILD));
}

AboutSettings::AboutSettings(
    AppModel* app, const UpdateControls::CentreProbe& probe, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 34, 24, 34);
    stack->setSpacing(12);
    // Every piece except the divider goes through add(), which centres it horizontally at its
    // preferred width.
    const auto add = [stack](QWidget* piece) { stack->addWidget(piece, 0, Qt::AlignHCenter); };
    add(new IconPicture);
    add(new WordmarkPicture(theme));
    add(PaneLayout::text(versionLine(), 12.5, FontWeight::Medium, theme.muted));
    add(new UpdateControls(probe, theme));
    add(PaneLayout::text(QStringLiteral("A place where curiosity becomes navigation."), 14,
        FontWeight::Medium, theme.body, true));
    const QString domain = Site::home().host().startsWith(QStringLiteral("www.")) ? Site::home().host().mid(4)
                                                                                  : Site::home().host();
    add(PaneLayout::line({ new SoftLink(domain, Site::home(), theme),
                             new SoftLink(QStringLiteral("Help"), Site::help(), theme),
                             new SoftLink(Site::supportEmail(), Site::supportMail(), theme) },
        18, QMargins(0, 4, 0, 0)));
    // The divider is added without an alignment so its expanding width spans the column; a
    // centring alignment would hold it to its size hint.
    stack->addWidget(new DividerLine(theme.rule));
    add(PaneLayout::text(QStringLiteral("Library backups"), 14, FontWeight::Semibold, theme.ink));
    add(PaneLayout::text(
        QStringLiteral("Quillhaven keeps eight rotating backups, checks the library on startup, "
                       "and backs up hourly while saving."),
        12.5, FontWeight::Regular, theme.muted));
    m_backUp = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Back Up Now"), theme);
    auto* show = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Show Backups"), theme);
    add(PaneLayout::line({ m_backUp, show }, 12));
    // The attention line starts empty and hidden, and only a reported backup error fills and shows
    // it.
    m_attention = PaneLayout::text(QString(), 12, FontWeight::Regular, theme.body);
    m_attention->hide();
    add(m_attention);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PaperPanel(theme, 18, content));

    // The button stays disabled from the click until backupNow() calls back. The QPointer lets
    // that late callback skip a button that has since been destroyed.
    connect(m_backUp, &QAbstractButton::clicked, this, [this] {
        if (!m_app)
            return;
        m_backUp->setEnabled(false);
        const QPointer<SoftButton> button(m_backUp);
        m_app->backupNow(this, [button] {
            if (button)
                button->setEnabled(true);
        });
    });
    connect(show, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_app->revealBackups();
    });
    // The last error is asked for once, at construction. An answer without an error leaves the
    // line hidden, and the QPointer drops the answer if the line is gone.
    if (m_app) {
        const QPointer<SoftText> attention(m_attention);
        m_app->readBackupError(this, [attention](const std::optional<QString>& error) {
            if (!attention || !error)
                return;
            attention->setText(QStringLiteral("Backup needs attention: ") + *error);
            attention->show();
        });
    }
}

} // namespace qh
