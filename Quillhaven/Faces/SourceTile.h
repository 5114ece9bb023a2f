#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/WebSource.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class Favicons;

// One numbered web source on the open card: the site with its icon and an arrow, the
// page title (two lines at most), what the page supports and an excerpt (three lines at
// most), on a soft wash that strengthens under the pointer. A click opens the page in the
// browser, the context menu also copies its link.
class SourceTile final : public QWidget {
    Q_OBJECT

public:
    using Opener = std::function<void(const QUrl&)>;

    static constexpr double padding = 12;
    static constexpr double numberColumn = 12;
    static constexpr double iconSize = 14;

    // `favicons` may be null (monograms only); `open` defaults to the desktop's browser.
    SourceTile(int index, const WebSource& source, const DeckTheme& theme, Favicons* favicons,
        QWidget* parent = nullptr, Opener open = {});

    // The page a click opens: http or https with a host, else none. Another scheme (a
    // "file:" program, say) is never handed to the desktop.
    static std::optional<QUrl> pageAddress(const QString& url);

    void openPage();
    void copyLink() const;
    // How far the hover look is on, 0 to 1.
    double hoverAmount() const;
    // Sets hover at once, without the ease (specimens).
    void setHoverNow(bool hover);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Lines;
    Lines layOut(double width) const;
    void setHover(bool hover);

    int m_index;
    WebSource m_source;
    DeckTheme m_theme;
    QPointer<Favicons> m_favicons;
    Opener m_open;
    QVariantAnimation m_hover;
    bool m_pressed = false;
};

} // namespace qh
