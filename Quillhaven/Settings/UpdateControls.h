#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <functional>

namespace qh {

class SoftButton;
class SoftText;

// How the program is updated on Linux: by the system's package manager. The line says
// so, and while the desktop handles "appstream:" links a button opens the program's page
// in the software centre. Nothing updates by itself.
class UpdateControls final : public QWidget {
    Q_OBJECT
public:
    // Asks, without waiting, whether the desktop opens "appstream:" links; the answer
    // comes back on `context`'s thread while it lives.
    using CentreProbe = std::function<void(QObject* context, std::function<void(bool)> answer)>;

    UpdateControls(const CentreProbe& probe, const DeckTheme& theme, QWidget* parent = nullptr);

    static QUrl softwareCentrePage();

    SoftButton* centreButton() const { return m_centre; }
    SoftText* line() const { return m_line; }

private:
    SoftText* m_line;
    SoftButton* m_centre;
};

} // namespace qh
