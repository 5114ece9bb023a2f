#pragma once

#include <QLineEdit>

namespace qh {

// The one-line editor inside a paper text field. Masked, it keeps its text to itself:
// Qt already keeps it from the clipboard, drags and accessibility (which reads only
// the mask); this also keeps it from input methods, and makes Cut, which Qt lets
// delete the masked text without copying it, do nothing.
class EntryLine : public QLineEdit {
    Q_OBJECT

public:
    explicit EntryLine(QWidget* parent = nullptr);

    bool masked() const { return echoMode() != QLineEdit::Normal; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qh
