#pragma once

#include "Thinking/HarnessPage.h"

#include "Context/ContextPacket.h"
#include "Model/Card.h"
#include "Model/ContextReceipt.h"

#include <QList>
#include <QUuid>

#include <optional>

class QVBoxLayout;

namespace qh {

class SoftButton;
class SoftCheck;
class SoftDisclosure;
class SoftSegmented;
class SoftText;
class SoftTextEditor;
class SoftTextField;

// What a model step knew at the panel's card: the recorded receipt or a preview of the
// next step's, its items and what was left out, where the card applies, and for a
// decision or ground rule a revised choice. A refresh updates the page's widgets in
// place, so that following a large deck's changes stays cheap.
class ContextPage : public HarnessPage {
    Q_OBJECT

public:
    explicit ContextPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

    // The receipt on show: the preview's when it is on, else the card's or its run's.
    std::optional<ContextReceipt> receipt() const;

private:
    class ItemBox;

    // The next step's context at the card. Compiled once per change of the deck: the page
    // also refreshes on selection, busy and error changes, which leave it as it was.
    const ContextPacket& preview(const QUuid& cardID) const;
    std::optional<ContextReceipt> receiptWith(const ContextPacket* packet) const;
    void buildReceipt(QVBoxLayout* into);
    void showReceipt(const ContextReceipt& receipt, const Card& card);
    void showHeading(const Card& card);
    void showScope(const Card& card);
    // The item boxes on show, made as the longest receipt needs them.
    ItemBox* itemBox(qsizetype index);
    SoftText* omissionLine(qsizetype index);

    QVBoxLayout* m_column;
    SoftText* m_noCard;
    QWidget* m_heading;
    SoftText* m_headingRef;
    SoftText* m_headingTitle;
    QWidget* m_receipt;
    QWidget* m_badge;
    SoftText* m_tokens;
    SoftText* m_overflow;
    SoftText* m_requestTitle;
    SoftText* m_request;
    SoftText* m_staleNote;
    QVBoxLayout* m_items;
    QList<ItemBox*> m_itemBoxes;
    SoftText* m_omissionsTitle;
    QVBoxLayout* m_omissions;
    QList<SoftText*> m_omissionLines;
    SoftText* m_why;
    SoftText* m_contextText;
    QWidget* m_bottom; // scope and revision
    QVBoxLayout* m_scopeRow;
    SoftSegmented* m_scope = nullptr;
    bool m_scopeHasRun = false;
    QUuid m_cardID; // the card the scope and item links act on
    SoftCheck* m_preview;
    SoftDisclosure* m_readContext;
    QWidget* m_revision;
    SoftButton* m_revise;
    QWidget* m_revisionForm;
    SoftTextField* m_revisionTitle;
    SoftTextEditor* m_revisionBody;
    SoftButton* m_saveRevision;

    struct Preview {
        qint64 revision = -1; // the session's deck revision it was compiled from
        QUuid cardID;
        ContextPacket packet;
    };
    mutable std::optional<Preview> m_previewCache;
};

} // namespace qh
