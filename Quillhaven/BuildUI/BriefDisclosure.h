#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

class QLabel;

namespace qh {

class DetailWell;
class SoftDisclosure;

// "What it was told from your canvas": a folded block of the opened build card that
// opens to show the brief, the material of the person's canvas the agent was given with
// the instruction. It starts closed and is never remembered.
class BriefDisclosure final : public QWidget {
    Q_OBJECT

public:
    BriefDisclosure(const QString& brief, const DeckTheme& theme, QWidget* parent = nullptr);

    bool isOpen() const;
    void setOpen(bool open);
    SoftDisclosure* toggle() const { return m_toggle; }
    QLabel* text() const { return m_text; }

private:
    SoftDisclosure* m_toggle;
    DetailWell* m_well;
    QLabel* m_text;
};

} // namespace qh
