#pragma once

#include "Controls/SelectableMarkdown.h"
#include "Design/Theme/DeckTheme.h"
#include "Landing/LandingStyle.h"
#include "Markdown/MarkdownLayout.h"
#include "Model/Landing.h"

#include <optional>
#include <utility>

namespace qh {

// The reading side of the landing sheet, as wide as the sheet: the kind row, the title,
// where the document was landed from, a dashed rule, the document and the brand line.
// Its height follows its width. The document's text can be selected (drag, Shift+click,
// Ctrl+A) and copied (Ctrl+C).
class LandingReader : public SelectableMarkdown {
    Q_OBJECT

public:
    static constexpr double sidePadding = 36;
    static constexpr double bodySize = 14;
    static constexpr double fullWidth = 580; // the sheet's

    LandingReader(const Landing& landing, const QString& deckName, const DeckTheme& theme,
        const LandingStyle& style, QWidget* parent = nullptr);

    void setLanding(const Landing& landing, const QString& deckName);
    // "Landed from N card(s) in “Deck”".
    static QString provenance(const Landing& landing, const QString& deckName);
    // The natural height at a width.
    double contentHeight(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Paints the kind row into `row`: the copper arch and kind, the date at the end.
    static void paintKindRow(QPainter& painter, const QRectF& row, const Landing& landing,
        const DeckTheme& theme, const LandingStyle& style);
    static double kindRowHeight(const LandingStyle& style);

    // Where the document starts, at the reader's own width.
    QPointF documentOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    const MarkdownLayout& selectableLayout() const override;
    QPointF selectableOrigin() const override { return documentOrigin(); }

private:
    struct Metrics {
        double title = 0;
        double provenance = 0;
        MarkdownLayout document;
    };
    // Laid out once per width and document: measuring, painting and selecting share it.
    const Metrics& measure(double width) const;
    double documentTop(const Metrics& metrics) const;

    Landing m_landing;
    QString m_deckName;
    DeckTheme m_theme;
    LandingStyle m_style;
    mutable std::optional<std::pair<double, Metrics>> m_measured;
};

} // namespace qh
