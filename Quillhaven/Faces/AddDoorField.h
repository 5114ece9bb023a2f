#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace qh {

class ThoughtField;

// The field in which the person writes the next door of a card (or tells a build what to
// do next): a thought field, a key hint, an optional second way to send and a send
// button, on a washed, rounded well. The canvas places it in the row the card face made
// room for; it reaches 10 points past the text column on either side.
//
// Sending trims the text; an empty text closes the field instead (cancelled()). Escape
// closes it and keeps the draft; sending empties the text and the draft first.
class AddDoorField : public QWidget {
    Q_OBJECT

public:
    struct Alternate {
        QString label;
        QString help;
    };

    AddDoorField(const DeckTheme& theme, const QString& placeholder, std::optional<QColor> accent,
        QWidget* parent = nullptr);

    // The unfinished entry kept while the field is closed; shown again when it opens.
    void setDraft(const QString& draft);
    void setAlternate(std::optional<Alternate> alternate);

    QString text() const;
    void setText(const QString& text);
    // The text trimmed of white space and line breaks at both ends.
    QString trimmed() const;
    QString hint() const;
    bool canSend() const { return !trimmed().isEmpty(); }
    bool showsAlternate() const { return m_alternate && canSend(); }
    QColor accent() const;

    // Return and the send button.
    void send();
    // The second way to send, when it shows.
    void sendAlternate();

    // The camera's scale where the field lies on the table: fonts and metrics grow or
    // shrink with it. 1 elsewhere.
    void setScale(double scale);
    double scale() const { return m_scale; }

    ThoughtField* field() const { return m_field; }
    QRectF sendButton() const;
    QRectF alternateButton() const;
    QString helpAt(QPointF point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void draftChanged(const QString& draft);
    void committed(const QString& text);
    void alternateChosen(const QString& text);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal rowHeight() const;
    QFont hintFont() const;
    QFont alternateFont() const;
    qreal s(qreal points) const { return points * m_scale; }

    DeckTheme m_theme;
    std::optional<QColor> m_accent;
    std::optional<Alternate> m_alternate;
    ThoughtField* m_field;
    QFont m_fieldFont; // at scale 1
    double m_scale = 1;
    bool m_focused = false;
};

} // namespace qh
