#pragma once

#include "Model/Card.h"
#include "Thinking/HarnessPage.h"

#include <QList>
#include <QUuid>

class QVBoxLayout;

namespace qh {

// The answers whose recorded context changed, each with what changed and the ways on:
// revisit, mark reviewed, or inspect its receipt on the context page.
class ReviewPage : public HarnessPage {
    Q_OBJECT

public:
    explicit ReviewPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

    // Rows made at once; the rest follow a batch per turn of the event loop.
    static constexpr qsizetype rowBatch = 24;
    // The rows made so far.
    qsizetype rowCount() const;

private:
    void addRows(const QList<QUuid>& ids, qsizetype from, quint64 generation);
    void addRow(const Card& card);

    QVBoxLayout* m_column;
    quint64 m_generation = 0;
};

} // namespace qh
