#pragma once

#include "BuildSide/PagePreviews.h"
#include "Pages/PaneBand.h"

#include <QRectF>

#include <optional>

class QLineEdit;

namespace qh {

// The dark bar along the bottom of a preview pane while the person points at the page:
// "Click what you want changed" with "Cancel" until an element is picked, then the
// element's name and selector over a one-line request with its send button. The pane
// sends the request and ends pointing; the bar keeps the typed text (the pane's request)
// and gives the scale it is drawn at.
class AskBar final : public PaneBand {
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
    QLineEdit* field() const { return m_field; }

    int heightFor(int width) const override;
    QRectF cancelArea() const;
    QRectF sendArea() const;

Q_SIGNALS:
    void sendPressed();
    void cancelPressed();
    void escapePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void placeParts() override;

private:
    // The room above and below the rows, the first row's height (the prompt, or the picked
    // element) and the second's (the request), at a scale of 1.
    static constexpr qreal padY = 7;
    static constexpr qreal firstRow = 16;
    static constexpr qreal secondRow = 22;

    std::optional<PagePreviews::Element> m_picked;
    QLineEdit* m_field;
};

} // namespace qh
