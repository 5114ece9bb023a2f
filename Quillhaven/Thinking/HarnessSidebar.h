#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/HarnessPanel.h"

#include <QWidget>

namespace qh {

// The thinking panel's list of pages: a row per page with its symbol and title, the
// current one on a hover wash, the review row with the count of cards needing review.
class HarnessSidebar : public QWidget {
    Q_OBJECT

public:
    explicit HarnessSidebar(const DeckTheme& theme, QWidget* parent = nullptr);

    void setCurrent(HarnessPanel page);
    void setReviewCount(qsizetype count);
    HarnessPanel current() const { return m_current; }
    qsizetype reviewCount() const { return m_reviewCount; }
    QRectF rowRect(HarnessPanel page) const;

    static constexpr int width = 168;

Q_SIGNALS:
    void chosen(qh::HarnessPanel page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    DeckTheme m_theme;
    HarnessPanel m_current = HarnessPanel::Context;
    qsizetype m_reviewCount = 0;
};

} // namespace qh
