#pragma once

#include "Support/Json.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace qh {

// Decodes many stored payloads, spread over the machine's cores when there are enough
// of them to be worth it. The results keep the order of the payloads; a payload that is
// missing or does not decode gives nothing.
template<class T>
QList<std::optional<T>> decodePayloads(const QList<std::optional<QByteArray>>& payloads)
{
    QList<std::optional<T>> results(payloads.size());
    std::optional<T>* slots = results.data(); // detached once, before any thread writes
    const auto decodeRange = [&payloads, slots](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            if (!payloads.at(i))
                continue;
            auto decoded = Json::decode<T>(*payloads.at(i));
            if (decoded)
                slots[i] = std::move(*decoded);
        }
    };
    constexpr qsizetype perThread = 256;
    const qsizetype cores = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    const qsizetype threads = std::min(cores, payloads.size() / perThread);
    if (threads <= 1) {
        decodeRange(0, payloads.size());
        return results;
    }
    std::vector<std::thread> workers;
    const qsizetype share = (payloads.size() + threads - 1) / threads;
    for (qsizetype begin = share; begin < payloads.size(); begin += share)
        workers.emplace_back(decodeRange, begin, std::min(payloads.size(), begin + share));
    decodeRange(0, std::min(payloads.size(), share));
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

} // namespace qh
