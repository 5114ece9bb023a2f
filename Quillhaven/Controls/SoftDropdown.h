#pragma once

#include "Controls/PaperPopover.h"
#include "Controls/SoftOption.h"
#include "Controls/SoftPressButton.h"
#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>

namespace qh {

class SoftMenuRow;

// Shows the current choice on a raised button with a chevron; a click opens a paper
// popover under it listing every choice, each with its note, the current ones marked in
// copper with a check mark. Clicking a row reports its value with chosen() (also when it
// already was the current one) and closes the list; a click elsewhere or Escape closes
// it without a choice. The list is exactly the given width, as tall as its rows up to
// 420 points, and scrolls beyond that, starting at the top on every opening.
class SoftDropdown : public SoftPressButton {
    Q_OBJECT

public:
    SoftDropdown(const SoftOptions& options, const DeckTheme& theme, qreal listWidth,
        const std::optional<QString>& label = std::nullopt, QWidget* parent = nullptr);
    ~SoftDropdown() override;

    const SoftOptions& options() const { return m_options; }
    // New choices (or a new fixed label) show at once; an open list closes.
    void setOptions(const SoftOptions& options);
    void setLabel(const std::optional<QString>& label);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& value);
    void setTheme(const DeckTheme& theme);

    // The closed control's text: the fixed label when there is one, else the title of the
    // first option holding the selection, else "Choose".
    QString currentText() const;

    bool isOpen() const { return m_popover != nullptr; }
    void open();
    void close();
    // While open: the popover, its scrolling list and the rows in it.
    PaperPopover* popover() const { return m_popover; }
    QScrollArea* list() const { return m_list; }
    QList<SoftMenuRow*> rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int maxListHeight = 420;
    static constexpr int listInset = 6;
    static constexpr int rowSpacing = 2;

Q_SIGNALS:
    void chosen(const QVariant& value);

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    void choose(int index);
    QWidget* buildList();

    SoftOptions m_options;
    DeckTheme m_theme;
    qreal m_listWidth;
    std::optional<QString> m_label;
    QVariant m_selection;
    QPointer<PaperPopover> m_popover;
    QPointer<QScrollArea> m_list;
};

} // namespace qh
