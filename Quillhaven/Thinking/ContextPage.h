#pragma once

#include "Thinking/HarnessPage.h"

#include "Context/ContextPacket.h"
#include "Model/ContextReceipt.h"

#include <optional>

class QVBoxLayout;

namespace qh {

class SoftButton;
class SoftCheck;
class SoftDisclosure;
class SoftTextEditor;
class SoftTextField;

// What a model step knew at the panel's card: the recorded receipt or a preview of the
// next step's, its items and what was left out, where the card applies, and for a
// decision or ground rule a revised choice.
class ContextPage : public HarnessPage {
    Q_OBJECT

public:
    explicit ContextPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

    // The receipt on show: the preview's when it is on, else the card's or its run's.
    std::optional<ContextReceipt> receipt() const;

private:
    // `preview`: the next step's context, compiled once per refresh when it is needed.
    std::optional<ContextReceipt> receiptWith(const std::optional<ContextPacket>& preview) const;
    void fillReceipt(QVBoxLayout* into, const ContextReceipt& receipt);

    QVBoxLayout* m_column;
    QVBoxLayout* m_top; // rebuilt on every refresh
    QWidget* m_bottom; // scope and revision, kept
    QVBoxLayout* m_scopeRow;
    SoftCheck* m_preview;
    SoftDisclosure* m_readContext;
    QWidget* m_revision;
    SoftButton* m_revise;
    QWidget* m_revisionForm;
    SoftTextField* m_revisionTitle;
    SoftTextEditor* m_revisionBody;
    SoftButton* m_saveRevision;
};

} // namespace qh
