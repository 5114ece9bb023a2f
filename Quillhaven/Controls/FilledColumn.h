#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace qh {

// A column of widgets on a rounded fill, its content `inset` points in from every edge:
// the backdrop that gathers a few rows into one piece.
class FilledColumn : public QWidget {
    Q_OBJECT

public:
    FilledColumn(const QColor& fill, qreal radius, int inset, int spacing, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QVBoxLayout* m_column;
};

} // namespace qh
