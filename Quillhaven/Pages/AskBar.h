#pragma once

#include "BuildSide/PagePreviews.h"

#include <QRectF>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace qh {

// The dark bar along the bottom of a preview pane while the person points at the page:
// "Click what you want changed" with "Cancel" until an element is picked, then the
// element's name and selector over a one-line request with its send button. The pane
// sends the request and ends pointing; the bar keeps the typed text (the pane's request)
// and gives the scale it is drawn at.
class AskBar final : public QWidget {
    Q_OBJECT

public:
    explicit AskBar(QWidget* parent = nullptr);

    static QString prompt() { return QStringLiteral("Click what you want changed"); }
    static QString placeholder() { return QStringLiteral("What should change here?"); }

    void setPicked(const std::optional<PagePreviews::Element>& picked);
    const std::optional<PagePreviews::Element>& picked() const { return m_picked; }
    QString request() const;
    void setRequest(const QString& text);
    // Whether the send button takes a press: the request has more than spaces and tabs.
    bool canSend() const;
    void setScale(qreal scale);
    QLineEdit* field() const { return m_field; }

    int heightFor(int width) const;
    QRectF cancelArea() const;
    QRectF sendArea() const;

Q_SIGNALS:
    void sendPressed();
    void cancelPressed();
    void escapePressed();
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeField();

    std::optional<PagePreviews::Element> m_picked;
    QLineEdit* m_field;
    qreal m_scale = 1;
};

} // namespace qh
