#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

class QLineEdit;

namespace qh {

// One deck in the projects list: a dot in the first branch colour and a soft tint behind
// the row of the open deck, the deck's name over its summary line. Clicking opens the
// deck; a row in rename mode is no button: it holds a plain field in place of the name,
// Return renames (renamed()), Escape gives up (renameCancelled()).
class ProjectRow : public QAbstractButton {
    Q_OBJECT

public:
    ProjectRow(const QString& name, const QString& summary, bool current, const DeckTheme& theme,
        QWidget* parent = nullptr);

    // How the row is laid out: room around it, the current deck's dot and the gap after
    // it, and the gap between the name and the summary.
    struct Style {
        QSizeF pad { 8, 7 };
        qreal dot = 6;
        qreal spacing = 8;
        qreal lineGap = 2;
    };

    bool isCurrent() const { return m_current; }
    QString summary() const { return m_summary; }
    // Shows the rename field holding `name`; the field does not take focus by itself.
    void beginRename(const QString& name);
    bool isRenaming() const { return m_field != nullptr; }
    QLineEdit* renameField() const { return m_field; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    static QFont nameFont();

Q_SIGNALS:
    void renamed(const QString& text);
    void renameCancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal textLeft() const;
    qreal summaryHeight(qreal width) const;

    QString m_name;
    QString m_summary;
    bool m_current;
    DeckTheme m_theme;
    QLineEdit* m_field = nullptr;
    Style m_look;
};

} // namespace qh
