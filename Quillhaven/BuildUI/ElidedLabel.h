#pragma once

#include <QLabel>
#include <QString>

namespace qh {

// One line of plain text that takes the width its layout gives it and, when the text is
// longer, shortens it in the middle (the start and the end of a path both stay). It asks
// for its whole text's width and needs none: it never pushes its row wider.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The whole text; text() is what shows.
    QString fullText() const { return m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
};

} // namespace qh
