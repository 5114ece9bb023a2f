#pragma once

#include "App/DealerStore.h"
#include "Dealing/DealerProfile.h"
#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qh {

class Preferences;
class SoftButton;
class SoftSlider;
class SoftText;
class SoftTextEditor;
class SoftTextField;

// The Dealers tab: the list of lenses beside an editor of the selected one. Every edit
// goes to the dealer store at once, which rewrites its file; a write that fails shows the
// store's sentence under the editor until a save works, and the lens stays in memory.
// The selection is the pane's own and starts on the built-in Quill each time.
class DealerSettings final : public QWidget {
    Q_OBJECT
public:
    DealerSettings(Preferences& prefs, DealerStore& store, const DeckTheme& theme, QWidget* parent = nullptr);

    // The twelve emblem keys, in the order the grid shows them.
    static const QStringList& emblemKeys();

    const QString& selected() const { return m_selected; }
    const DealerProfile& draft() const { return m_draft; }
    void select(const QString& id);
    // The draft as edited; stored when it differs from the stored lens.
    void edit(const DealerProfile& draft);
    void addNew();
    void copySelected();
    void makeDefault();
    void resetToOriginal();
    void deleteSelected();
    // The failed save's sentence, while no later save has worked.
    const std::optional<QString>& saveProblem() const { return m_problem; }

    SoftTextField* nameField() const { return m_name; }
    SoftButton* defaultButton() const { return m_defaultButton; }
    SoftButton* trailingButton() const { return m_trailing; }
    SoftText* problemLine() const { return m_problemLine; }
    QWidget* list() const { return m_list; }

private:
    // The list of dealers with its New and Copy buttons.
    QWidget* makeListColumn(const DeckTheme& theme);
    // The editor of the selected dealer: its name, help line, emblem, imagination and
    // instructions, and its buttons.
    QWidget* makeEditor(const DeckTheme& theme);
    // Each edit in the editor becomes the draft.
    void followEdits();
    // What sets one field of the draft to an edited value.
    template<typename Value>
    auto editing(Value DealerProfile::*field)
    {
        return [this, field](const Value& value) {
            DealerProfile next = m_draft;
            next.*field = value;
            edit(next);
        };
    }
    void rebuildList();
    void loadDraft();
    void followDraft();
    // Tells this pane how a save went, if it is still there then.
    DealerStore::Saved told();
    void saved(const DealerStore::SaveResult& result);

    Preferences& m_prefs;
    DealerStore& m_store;
    DeckTheme m_theme;
    QString m_selected;
    DealerProfile m_draft;
    std::optional<QString> m_problem;

    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    SoftTextField* m_name = nullptr;
    SoftTextField* m_helps = nullptr;
    QWidget* m_emblems = nullptr;
    SoftSlider* m_slider = nullptr;
    SoftText* m_temperature = nullptr;
    SoftTextEditor* m_instructions = nullptr;
    SoftButton* m_defaultButton = nullptr;
    SoftButton* m_trailing = nullptr;
    SoftText* m_problemLine = nullptr;
};

} // namespace qh
