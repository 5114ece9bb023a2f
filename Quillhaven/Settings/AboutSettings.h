#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Settings/UpdateControls.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class AppModel;
class SoftButton;
class SoftText;

// The About tab: the icon, the wordmark and the version, how updates come, the maker's
// links, and the library backups: what the automatic ones do, the last one's failure,
// a backup made now (on the library's worker, its button disabled meanwhile) and the
// backups folder in the file manager.
class AboutSettings final : public QWidget {
    Q_OBJECT
public:
    // `app` may be absent (tests of the look alone): the backup block then does nothing.
    AboutSettings(AppModel* app, const UpdateControls::CentreProbe& probe, const DeckTheme& theme,
        QWidget* parent = nullptr);

    // "Version " + version + " (" + build + ")", with "1.0" and "1" for missing values.
    static QString versionLine(const QString& version, const QString& build);
    // This program's own line: the application version and the build number.
    static QString versionLine();

    SoftButton* backUpButton() const { return m_backUp; }
    SoftText* attentionLine() const { return m_attention; }

private:
    QPointer<AppModel> m_app;
    SoftButton* m_backUp;
    SoftText* m_attention;
};

} // namespace qh
