#pragma once

#include "Canvas/AccessibleTable.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QUuid>

namespace qh {

// What assistive technology sees of the table: the canvas with one child per card on
// it, in drawing order, each announced by its face's spoken label.
class CanvasAccessible final : public QAccessibleWidget {
public:
    // Made from the table's widget, which answers for the cards on it.
    template<class Table>
    explicit CanvasAccessible(Table* canvas)
        : CanvasAccessible(canvas, *canvas)
    {
    }
    CanvasAccessible(QWidget* widget, const AccessibleTable& table);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    const AccessibleTable& m_table;
};

// One card on the table, as assistive technology sees it.
class CanvasCardAccessible final : public QAccessibleInterface {
public:
    CanvasCardAccessible(QWidget* canvas, const AccessibleTable* table, const QUuid& id);

    const QUuid& id() const { return m_id; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    QPointer<QWidget> m_canvas;
    const AccessibleTable* m_table;
    QUuid m_id;
};

} // namespace qh
