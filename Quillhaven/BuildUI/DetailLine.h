#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace qh {

// One line of a list in the opened build card: a small mark level with the first line
// (a symbol of the build parts' table, or a dot when the name is "dot"), then the text,
// wrapped beside it.
class DetailLine final : public QWidget {
    Q_OBJECT

public:
    DetailLine(const QString& mark, const QColor& markColor, const QString& text, const QFont& font,
        const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QString mark() const { return m_mark; }
    QColor color() const { return m_color; }
    QColor markColor() const { return m_markColor; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal markSide() const;
    QRectF textRect(int width) const;

    QString m_mark;
    QColor m_markColor;
    QString m_text;
    QFont m_font;
    QColor m_color;
};

} // namespace qh
