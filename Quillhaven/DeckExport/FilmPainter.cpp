/*
 * Renders replay steps into frames from two cached layers, one of connectors and one of cards,
 * covering a padded region of table points at the current scale bucket. For each step, paint
 * either extends the layers card by card with addCard or rebuilds them with remake. It then draws
 * the edge layer, the entering card's connectors, the card layer and the animated entering card.
 * When the region would be too large, the layers are dropped and every shown card is painted
 * directly each frame.
 */
#include "DeckExport/FilmPainter.h"

#include "Canvas/ConnectorPainter.h"
#include "DeckExport/DeckPainter.h"
#include "DeckExport/ReplayFrame.h"
#include "Faces/CardImage.h"
#include "Faces/CardPaper.h"

#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Beyond this many pixels a side the layers are not worth keeping.
constexpr int largestLayer = 12000;

} // namespace

FilmPainter::FilmPainter(Project project, ReplayPlan plan, DeckTheme theme, ConnectionStyle style)
    : m_project(std::move(project))
    , m_plan(std::move(plan))
    , m_theme(std::move(theme))
    , m_style(style)
{
    // m_children is keyed by parent id even when that parent isn't in the order; paintEdgesOf only
    // looks up the children of cards that are in the order.
    for (int i = 0; i < m_plan.order.size(); ++i) {
        const Card& card = m_plan.order.at(i);
        m_indexOf.insert(card.id, i);
        if (card.parentID)
            m_children[*card.parentID].append(i);
    }
}

// True when the card is in the order and its place is below `shown`, that is, it has already
// finished entering.
bool FilmPainter::shownAt(const QUuid& id, int shown) const
{
    const auto it = m_indexOf.constFind(id);
    return it != m_indexOf.constEnd() && *it < shown;
}

// The card's frame widened by CardPaper::reach on each side; region building and the fit test in
// paint both use this extent.
QRectF FilmPainter::drawnFrame(int index) const
{
    const double reach = CardPaper::reach;
    return DeckPainter::frame(m_plan.order.at(index), m_theme).adjusted(-reach, -reach, reach, reach);
}

// The connectors between card `index` and the cards before `shown`.
void FilmPainter::paintEdgesOf(QPainter& painter, int index, int shown) const
{
    if (m_style == ConnectionStyle::None)
        return;
    const Card& card = m_plan.order.at(index);
    // Each connector needs both ends shown. Because addCard passes shown equal to index, each
    // parent–child edge goes into the layer once, when the later of its two cards is added.
    if (card.parentID && shownAt(*card.parentID, shown))
        ConnectorPainter::paint(painter,
            DeckPainter::parentEdge(m_plan.order.at(m_indexOf.value(*card.parentID)), card, m_theme), m_style,
            m_theme.isDark);
    for (int child : m_children.value(card.id)) {
        if (child < shown)
            ConnectorPainter::paint(painter, DeckPainter::parentEdge(card, m_plan.order.at(child), m_theme),
                m_style, m_theme.isDark);
    }
}

// Rebuilds both layers from cards 0 to shown − 1. The region is the camera united with every shown
// card's drawn frame, padded by a quarter of its longer side. For example, a 1000 × 600 union
// gains 250 on every side and becomes 1500 × 1100 points.
void FilmPainter::remake(int shown, int bucket, const QRectF& camera)
{
    ++m_remakes;
    m_bucket = bucket;
    m_scale = CardImage::bucketScale(bucket);
    QRectF region = camera;
    for (int i = 0; i < shown; ++i)
        region = region.united(drawnFrame(i));
    // Room to grow into, so that later cards seldom force a remake.
    const double slack = std::max(region.width(), region.height()) * 0.25;
    region.adjust(-slack, -slack, slack, slack);
    m_region = region;
    const QSize pixels(int(std::ceil(region.width() * m_scale)), int(std::ceil(region.height() * m_scale)));
    // Past 12000 pixels a side, both layers stay null. paint then draws every card directly, and
    // because m_cards is null with shown > 0, it calls remake again on each later step.
    if (pixels.width() > largestLayer || pixels.height() > largestLayer) {
        m_cards = m_edges = QImage();
        m_layered = 0;
        return;
    }
    m_cards = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_cards.fill(Qt::transparent);
    // The edge layer starts as a blank image of the same size and format.
    m_edges = m_cards.copy();
    m_layered = 0;
    // addCard advances m_layered itself, so this loop paints each shown card once, in order.
    while (m_layered < shown)
        addCard(m_layered);
}

void FilmPainter::addCard(int index)
{
    // Shared layer setup that maps a table point p to m_scale · (p − region's top-left) in layer
    // pixels.
    const auto begin = [this](QImage& image, QPainter& painter) {
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(m_scale, m_scale);
        painter.translate(-m_region.topLeft());
    };
    {
        QPainter painter;
        begin(m_edges, painter);
        // With shown equal to index, only connectors to earlier cards are added, so no edge is
        // painted twice.
        paintEdgesOf(painter, index, index);
    }
    {
        QPainter painter;
        begin(m_cards, painter);
        DeckPainter::paintCard(painter, m_plan.order.at(index), m_theme);
    }
    m_layered = index + 1;
}

QImage FilmPainter::paint(const ReplayPlan::Step& step)
{
    const QRectF& camera = step.camera;
    const int bucket = CardImage::bucketFor(ReplayFrame::scaleFor(camera));
    // Only the newest shown card is tested; earlier ones were covered when they were added or when
    // the region was built.
    const bool fits = step.shown == 0 || m_region.contains(drawnFrame(step.shown - 1));
    // Rebuilds on a bucket change, on going backwards (fewer shown than layered), on outgrowing
    // the region, or when the layers were dropped; otherwise it only appends the newly shown
    // cards.
    if (bucket != m_bucket || step.shown < m_layered || !fits || (m_cards.isNull() && step.shown > 0))
        remake(step.shown, bucket, camera);
    else
        while (m_layered < step.shown)
            addCard(m_layered);

    QImage image(ReplayFrame::width, ReplayFrame::height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), m_theme.canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.save();
    painter.setTransform(ReplayFrame::transformFor(camera));
    // Without layers, edges and then cards are painted straight from the order, with the same
    // stacking the layers would give.
    const bool layered = !m_cards.isNull();
    if (layered)
        painter.drawImage(m_region, m_edges);
    else
        for (int i = 0; i < step.shown; ++i)
            paintEdgesOf(painter, i, i);
    // The entering card's connectors go above the edge layer but below every card; they are drawn
    // only while that card isn't yet counted as shown.
    if (step.entering && step.card >= step.shown)
        paintEdgesOf(painter, step.card, step.shown);
    if (layered)
        painter.drawImage(m_region, m_cards);
    else
        for (int i = 0; i < step.shown; ++i)
            DeckPainter::paintCard(painter, m_plan.order.at(i), m_theme);
    if (step.entering) {
        const Card& card = m_plan.order.at(step.card);
        painter.save();
        painter.setTransform(
            ReplayFrame::entranceTransform(DeckPainter::frame(card, m_theme), step.progress), true);
        painter.setOpacity(step.progress);
        DeckPainter::paintCard(painter, card, m_theme);
        painter.restore();
        // The starting card comes first whatever its serial; one it should cover lies on top.
        const Card& root = m_plan.order.first();
        // Example: the root has serial 7 and the entering card serial 3. The entering card has
        // just been painted over the root, so the root is painted again on top.
        if (step.card > 0 && step.shown > 0 && root.serial > card.serial)
            DeckPainter::paintCard(painter, root, m_theme);
    }
    // Back to the untransformed painter, so the brand line is placed in frame pixels.
    painter.restore();
    ReplayFrame::paintBrandLine(painter, m_theme, m_project.name);
    painter.end();
    return image;
}

} // namespace qh
