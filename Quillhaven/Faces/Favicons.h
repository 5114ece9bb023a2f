#pragma once

#include "Sources/WebFetcher.h"
#include "Support/CancellationToken.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <optional>

namespace qh {

class TaskRunner;

// The site icons of web citations, one set for the whole program, passed down to the views
// like the theme. Each domain is fetched once, on the runner, from the icon service's
// "/ip3/<domain>.ico"; what failed is remembered and never asked again, and a view shows
// the site's monogram until (or unless) `arrived` names its domain.
class Favicons final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxIconBytes = 256 * 1024;
    static constexpr int maxIconSide = 256;

    // `fetcher` is used with a 256 KB body limit; the program passes
    // WebFetcher::forLinkedPages() and Site::faviconService().
    Favicons(QUrl service, WebFetcher fetcher, TaskRunner& runner, QObject* parent = nullptr);
    ~Favicons() override;

    // A host name in ASCII form: letters, digits, hyphens and dots, with a letter or digit
    // in each label. Anything else (a slash, "..", a query, a port, non-ASCII) could reach
    // another path of the service or another host, so it gets no request.
    static bool isHostName(const QString& domain);
    // The icon's address, or none when the domain is not a plain host name.
    static std::optional<QUrl> iconAddress(const QUrl& service, const QString& domain);

    // The icon once it arrived; a null image while it loads, after a failure and for a
    // domain that gets no request. The first ask for a domain starts its fetch.
    QImage icon(const QString& domain);
    // The icons of the first three sources' domains, as a face shows them.
    QList<QImage> firstIcons(const QStringList& domains);
    bool hasFailed(const QString& domain) const;
    // Where a fetch hands its result, on the GUI thread: a null image is a failure,
    // remembered; an icon is kept and announced.
    void place(const QString& domain, const QImage& image);

Q_SIGNALS:
    void arrived(const QString& domain);

private:
    enum class State { Loading, Loaded, Failed };

    QUrl m_service;
    WebFetcher m_fetcher;
    TaskRunner& m_runner;
    CancellationToken m_token;
    QHash<QString, State> m_states;
    QHash<QString, QImage> m_images;
};

} // namespace qh
