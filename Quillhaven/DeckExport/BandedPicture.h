#pragma once

#include "Canvas/EdgeData.h"
#include "DeckExport/ExportCanvas.h"
#include "Support/CancellationToken.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>

#include <functional>

namespace qh {

class ConnectorRuns;

// The picture of a whole deck painted as horizontal bands of rows on several threads at
// once. Each band paints the connectors and cards that reach into it, in the picture's
// own order, so the bands together give the pixels of ExportCanvas::render in one piece
// (a card's face being as tall as the card was measured in the theme, as the program
// keeps every card). The cuts between bands move a little to pass between cards where
// they can (a card's drawing reaching just a little above its frame), so that few cards
// are painted twice.
// Painting only reads the deck, the theme and fonts, so every band may run on any thread.
class BandedPicture {
public:
    explicit BandedPicture(ExportCanvas canvas);

    // How many rows a band takes for a picture `height` pixels tall on `threads` threads:
    // about eight bands a thread, so that the threads stay busy to the end, even where
    // some cores run slower than others.
    static int bandRows(int height, int threads);

    // The picture at `scale` pixels per point on `threads` threads (0: one a core), about
    // `rows` rows a band (0: bandRows). `progress` hears the share of bands painted, one
    // call at a time, from the painting threads. A null image when it can't be made or was
    // stopped.
    QImage render(double scale, const CancellationToken& token,
        const std::function<void(double)>& progress = {}, int threads = 0, int rows = 0) const;

    // The picture's size in pixels at `scale`.
    QSize pixelsAt(double scale) const;

    // A band as painting hands it on: the picture's rows [top, top + rows.height()), the
    // `index`th of `count` from the top.
    struct Band {
        const QImage& rows;
        int top;
        int index;
        int count;
    };
    // The picture painted as render paints it, but each thread into the rows of one band
    // that it paints band after band (a few megabytes a thread in place of the whole
    // picture, kept while the thread lives), handing each band to `take` on its thread as
    // soon as it is painted, for as long as the call. False when the bands' rows can't be
    // had or it was stopped.
    bool paintBands(double scale, const CancellationToken& token,
        const std::function<void(const Band&)>& take, int threads = 0, int rows = 0) const;

    // The first row of each of `count` bands of about `rows` rows in a picture `height`
    // rows tall, each cut moved by up to a quarter band to the row nearest its place that
    // the fewest `drawings` (their top and bottom in rows) reach across; the last entry is
    // `height`.
    static QList<int> cuts(const QList<QPair<double, double>>& drawings, int height, int rows, int count);

    const ExportCanvas& canvas() const { return m_canvas; }

private:
    struct Edge {
        EdgeData edge;
        QRectF reach; // what its stroke may cover, in table points
    };
    class Rasters;
    // What a connector's stroke may cover in any style: its curve's hull, the thread's
    // sag, the pencil's jitter, the pen and the start dot.
    static QRectF reachOf(const EdgeData& edge);
    // Paints the picture's rows [top, bottom) into `part`, which holds just them, with the
    // cards whose drawings (`cardReach`, in table points) reach them.
    void paintBand(QImage& part, int top, int bottom, double scale, const QList<QRectF>& cardReach,
        Rasters& rasters, ConnectorRuns& runs) const;
    // Paints every band on `threads` threads: into `whole`'s rows, or with none into an
    // image of each thread's own; each band then goes to `take`.
    bool paintEach(double scale, const CancellationToken& token, int threads, int rows, QImage* whole,
        const std::function<void(const Band&)>& take) const;

    ExportCanvas m_canvas;
    QList<Card> m_cards; // in ascending serial
    QList<QRectF> m_cardFrames;
    QList<Edge> m_edges;
};

} // namespace qh
