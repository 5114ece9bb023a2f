#pragma once

#include <QPointer>

class QVBoxLayout;
class QWidget;

namespace qh {

// The one content widget of a container, laid out over the container inside the
// layout's margins. The container owns the content; a new content deletes the one
// before it.
class ContentSlot {
public:
    // Lays out `container`; the layout has no spacing and no margins of its own yet.
    explicit ContentSlot(QWidget* container);

    QVBoxLayout* layout() const { return m_layout; }
    QWidget* content() const { return m_content; }
    void setContent(QWidget* content);

private:
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

} // namespace qh
