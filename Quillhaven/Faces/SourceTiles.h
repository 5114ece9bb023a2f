#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/SourceTile.h"
#include "Model/WebSource.h"

#include <QList>
#include <QWidget>

namespace qh {

class Favicons;

// The web sources of the open card under the heading "FROM THE WEB": one numbered tile
// per source, in the order of the card's sources.
class SourceTiles final : public QWidget {
    Q_OBJECT

public:
    SourceTiles(const QList<WebSource>& sources, const DeckTheme& theme, Favicons* favicons,
        QWidget* parent = nullptr, SourceTile::Opener open = {});

    const QList<SourceTile*>& tiles() const { return m_tiles; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    QList<SourceTile*> m_tiles;
    QWidget* m_heading = nullptr;
};

} // namespace qh
