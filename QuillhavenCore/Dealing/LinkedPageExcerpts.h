#pragma once

#include "Dealing/Dealer.h"
#include "Providers/WebCitation.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace qh {

class LinkedPages;

// The dealer's linked-page step: reads the pages a request links, picks at most two
// passages of each that match the step, appends those that fit the receipt's budget as
// excerpt blocks (with one set of instructions after them), records what was shown and
// what was left out in the receipt, and cites each page used.
namespace LinkedPageExcerpts {

// Reads the pages of a list of addresses, leaving out those it could not read.
using PageSource = std::function<QList<WebCitation>(const QList<QUrl>&, const CancellationToken&)>;

// The step, reading through the application's one set of linked pages.
LinkedPageStep step(std::shared_ptr<const LinkedPages> pages);

// The step's work on one request, with any page source.
void add(AIRequest& request, std::optional<ContextReceipt>& receipt, const CancellationToken& token,
    const PageSource& pages);

// Links read when a request names none of its own.
inline constexpr int linkLimit = 4;
inline constexpr int passagesPerPage = 2;

} // namespace LinkedPageExcerpts
} // namespace qh
