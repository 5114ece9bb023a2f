#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qh {

// A click outside an open completion list closes the list and still reaches what it was
// aimed at: a button pressed while the list shows (the folder panel's "Build Here" after a
// typed path) acts on the first click. Qt's own list takes that click for closing itself.
class CompletionClicks final : public QObject {
    Q_OBJECT

public:
    // Watches the completion list of every line field inside `root` as it is now.
    static void install(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompletionClicks(QWidget* field, QObject* parent);

    QPointer<QWidget> m_field; // the line field whose list this is
};

} // namespace qh
