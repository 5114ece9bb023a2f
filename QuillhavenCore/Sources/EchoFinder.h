#pragma once

#include "Model/Card.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace qh {

// Word statistics for finding echoes of kept thinking across decks.
namespace EchoFinder {

// The words that carry no meaning of their own.
const QSet<QString>& stopWords();

// The lower-case words of text in order of appearance, repeats kept: stop words and
// one- or two-character words in Latin script dropped (short words of other scripts
// stay), and a final "s" cut from words of five or more characters ("houses" gives
// "house", "cats" stays). Lengths count user-perceived characters.
QStringList tokens(const QString& text);

// Term statistics of a list of documents (each a list of tokens), immutable once built so
// that the cache can hand one corpus to several readers at once.
class Corpus {
public:
    explicit Corpus(const QList<QStringList>& documents);

    // The weighted vector of a token list against this corpus: for each distinct token,
    // its count times (ln((count + 1) / (df + 1)) + 1).
    QHash<QString, double> vector(const QStringList& tokens) const;

    const QHash<QString, int>& df() const { return m_df; }
    const QList<QHash<QString, double>>& vectors() const { return m_vectors; }
    // The length of each document's vector.
    const QList<double>& norms() const { return m_norms; }
    int count() const { return m_count; }

private:
    QHash<QString, int> m_df;
    QList<QHash<QString, double>> m_vectors;
    QList<double> m_norms;
    int m_count = 0;
};

struct Candidate {
    QUuid projectID;
    QString projectName;
    Card card;
};

struct Match {
    QUuid projectID;
    QString projectName;
    Card card;
    double score = 0;
};

// At most 8 corpora are kept, keyed by the digest of their candidates' texts, so a
// repeated search over an unchanged pool skips tokenizing it. Safe from any thread.
inline constexpr qsizetype corpusCacheLimit = 8;

// The candidates (those set aside left out) whose cosine similarity to the query is above
// 0 and at least the threshold, best first, equal scores in their given order; at most
// `count`. A candidate's text is its title twice, its body and its notes.
QList<Match> shortlist(const QString& query, const QList<Candidate>& candidates, int count, double threshold);
// The first of the shortlist of one.
std::optional<Match> best(const QString& query, const QList<Candidate>& candidates, double threshold);

// For tests and benchmarks: whether the corpus of these candidates is cached, and
// emptying the cache.
bool isCorpusCached(const QList<Candidate>& candidates);
void clearCorpusCache();

} // namespace EchoFinder
} // namespace qh
