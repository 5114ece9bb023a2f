#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace qh {

// One point of a question card: a small filled arch, then the text wrapped beside it,
// the arch level with the first line.
class BulletPoint final : public QWidget {
    Q_OBJECT

public:
    BulletPoint(const QString& text, const QFont& font, const QColor& textColor, const QColor& bulletColor,
        QSizeF bullet, qreal gap, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(int width) const;

    QString m_text;
    QFont m_font;
    QColor m_textColor;
    QColor m_bulletColor;
    QSizeF m_bullet;
    qreal m_gap;
};

} // namespace qh
