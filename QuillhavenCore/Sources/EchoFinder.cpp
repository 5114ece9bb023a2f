/*
 * Finds cards whose wording echoes a query by TF-IDF cosine similarity. tokens lowercases text,
 * splits it on word boundaries and drops punctuation, very short Latin words and stop words;
 * Corpus counts how many documents hold each token and keeps a weight vector and its length per
 * document. shortlist makes one document per card not set aside, reuses a cached corpus when the
 * same texts were seen before, scores the query against each document and returns the best matches
 * above the threshold. Index i of a corpus comes from the i-th kept candidate, which is how scores
 * map back to cards.
 */
#include "Sources/EchoFinder.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace qh::EchoFinder {

namespace {

// Characters as a person counts them: grapheme clusters, not UTF-16 units.
qsizetype characterCount(QStringView word)
{
    // Fast path: when every UTF-16 unit lies below U+0300, where combining marks begin, the unit
    // count is returned as is.
    bool simple = true;
    for (QChar c : word) {
        if (c.unicode() >= 0x300) {
            simple = false;
            break;
        }
    }
    if (simple)
        return word.size();
    // Otherwise grapheme boundaries are counted: "e" followed by U+0301 is two units but one
    // character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word.data(), word.size());
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

// Letters of Latin script all lie below U+0300; a short word with anything beyond is kept.
bool hasScalarBeyondLatin(QStringView word)
{
    for (QChar c : word) {
        // Surrogates lie above U+02FF too, so any character outside the Basic Multilingual Plane
        // counts.
        if (c.unicode() > 0x2FF)
            return true;
    }
    return false;
}

// Spaces and punctuation come out of the word boundaries as segments too; a word has
// at least one letter or digit.
bool isWord(QStringView segment)
{
    for (QChar c : segment) {
        // Surrogate halves are not letters to QChar, so they are accepted on their own to let
        // characters beyond the Basic Multilingual Plane form words.
        if (c.isLetterOrNumber() || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

const QSet<QString>& stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word : { "the", "a", "an", "and", "or", "but", "of", "to", "in", "on", "for", "with",
                 "is", "are", "be", "it", "that", "this", "you", "your", "they", "their", "as", "at", "by",
                 "from", "if", "not", "can", "will", "what", "when", "how", "why", "who", "more", "than",
                 "into", "about", "just", "only", "do", "does", "make", "makes", "so", "its", "was", "were",
                 "have", "has", "might", "may", "could", "would", "should", "one", "all", "no", "instead" })
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QStringList tokens(const QString& text)
{
    const QString lower = text.toLower();
    const QSet<QString>& stop = stopWords();
    QStringList result;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, lower);
    qsizetype start = 0;
    // Each boundary ends a segment that starts at the previous one; runs of spaces and punctuation
    // come out as segments that isWord drops.
    for (qsizetype end = words.toNextBoundary(); end != -1; start = end, end = words.toNextBoundary()) {
        const QStringView segment = QStringView(lower).mid(start, end - start);
        if (segment.isEmpty() || !isWord(segment))
            continue;
        const qsizetype length = characterCount(segment);
        // Words of one or two characters are dropped unless they hold a character beyond U+02FF,
        // so "of" goes but a two-character word in another script stays.
        if (length <= 2 && !hasScalarBeyondLatin(segment))
            continue;
        QString token = segment.toString();
        if (stop.contains(token))
            continue;
        // The length counted before trimming decides: "cards" becomes "card", while "bus" stays
        // whole.
        if (length >= 5 && token.endsWith(QLatin1Char('s')))
            token.chop(1);
        result.append(token);
    }
    return result;
}

Corpus::Corpus(const QList<QStringList>& documents)
    : m_count(int(documents.size()))
{
    // Document frequency counts each token once per document, however often it repeats there.
    for (const QStringList& document : documents) {
        const QSet<QString> distinct(document.cbegin(), document.cend());
        for (const QString& token : distinct)
            ++m_df[token];
    }
    m_vectors.reserve(documents.size());
    m_norms.reserve(documents.size());
    // Weights need the finished document frequencies, so vectors are built in a second pass, with
    // lengths kept so scoring needs only a dot product.
    for (const QStringList& document : documents) {
        QHash<QString, double> weights = vector(document);
        double sum = 0;
        for (double weight : std::as_const(weights))
            sum += weight * weight;
        m_norms.append(std::sqrt(sum));
        m_vectors.append(std::move(weights));
    }
}

QHash<QString, double> Corpus::vector(const QStringList& tokens) const
{
    QHash<QString, int> frequency;
    for (const QString& token : tokens)
        ++frequency[token];
    QHash<QString, double> weights;
    weights.reserve(frequency.size());
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it) {
        // Smoothed idf: with 3 documents and a token in 1, ln(4/2)+1 ≈ 1.69; a token in none gets
        // ln(4)+1 ≈ 2.39; one in all gets 1, so weights are never zero or negative.
        const double idf = std::log(double(m_count + 1) / double(m_df.value(it.key()) + 1)) + 1;
        weights.insert(it.key(), it.value() * idf);
    }
    return weights;
}

namespace {

// Shares built corpora across calls and threads, keyed by a hash of the texts; each method holds
// the lock only for its own lookup or change.
struct CorpusCache {
    QMutex lock;
    QHash<QString, std::shared_ptr<const Corpus>> corpora;
    QStringList order; // oldest first

    std::shared_ptr<const Corpus> find(const QString& key)
    {
        QMutexLocker locked(&lock);
        return corpora.value(key);
    }
    void store(const QString& key, std::shared_ptr<const Corpus> corpus)
    {
        QMutexLocker locked(&lock);
        if (!corpora.contains(key))
            order.append(key);
        corpora.insert(key, std::move(corpus));
        // The oldest stored key goes first: find never moves a key, and storing an existing key
        // keeps its place.
        while (order.size() > corpusCacheLimit)
            corpora.remove(order.takeFirst());
    }
    void clear()
    {
        QMutexLocker locked(&lock);
        corpora.clear();
        order.clear();
    }
};

CorpusCache& cache()
{
    static CorpusCache instance;
    return instance;
}

QList<const Candidate*> active(const QList<Candidate>& candidates)
{
    QList<const Candidate*> kept;
    for (const Candidate& candidate : candidates) {
        // An unset setAside counts as in play; only an explicit true leaves the card out.
        if (!candidate.card.setAside.value_or(false))
            kept.append(&candidate);
    }
    return kept;
}

QStringList texts(const QList<const Candidate*>& candidates)
{
    QStringList result;
    result.reserve(candidates.size());
    for (const Candidate* candidate : candidates) {
        const Card& card = candidate->card;
        // The title appears twice, so its words count double in term frequency.
        result.append(card.title + u' ' + card.title + u' ' + card.body + u' ' + card.notes);
    }
    return result;
}

QString corpusKey(const QStringList& texts)
{
    // Texts are joined with a NUL character before hashing, so "ab","c" and "a","bc" give
    // different keys.
    return QString::fromLatin1(
        QCryptographicHash::hash(texts.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::shared_ptr<const Corpus> corpusFor(const QStringList& texts)
{
    const QString key = corpusKey(texts);
    // A miss tokenizes every text and builds the corpus outside the cache lock, then stores it for
    // later calls with the same texts.
    if (std::shared_ptr<const Corpus> found = cache().find(key))
        return found;
    QList<QStringList> documents;
    documents.reserve(texts.size());
    for (const QString& text : texts)
        documents.append(tokens(text));
    auto corpus = std::make_shared<const Corpus>(documents);
    cache().store(key, corpus);
    return corpus;
}

} // namespace

QList<Match> shortlist(const QString& query, const QList<Candidate>& candidates, int count, double threshold)
{
    const QList<const Candidate*> kept = active(candidates);
    // Nothing to rank when every card is set aside or no result is asked for.
    if (kept.isEmpty() || count < 1)
        return {};
    const std::shared_ptr<const Corpus> corpus = corpusFor(texts(kept));

    const QHash<QString, double> queryVector = corpus->vector(tokens(query));
    double querySum = 0;
    for (double weight : queryVector)
        querySum += weight * weight;
    const double queryNorm = std::sqrt(querySum);
    // A query left with no tokens, such as only stop words, matches nothing and avoids a division
    // by zero.
    if (queryNorm == 0)
        return {};

    struct Scored {
        qsizetype index;
        double score;
    };
    QList<Scored> scored;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const double norm = corpus->norms()[i];
        // A card whose text gave no tokens has length zero and cannot be scored.
        if (norm == 0)
            continue;
        const QHash<QString, double>& weights = corpus->vectors()[i];
        double dot = 0;
        for (auto it = queryVector.cbegin(); it != queryVector.cend(); ++it)
            dot += it.value() * weights.value(it.key());
        const double score = dot / (queryNorm * norm);
        // Weights are never negative, so scores run from 0 to 1; a zero score is left out even
        // with a threshold of zero or below.
        if (score > 0 && score >= threshold)
            scored.append({ i, score });
    }
    // Highest first; the stable sort keeps candidate order among equal scores.
    std::stable_sort(
        scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

    QList<Match> result;
    for (const Scored& s : scored.mid(0, count)) {
        const Candidate& candidate = *kept[s.index];
        result.append(Match { candidate.projectID, candidate.projectName, candidate.card, s.score });
    }
    return result;
}

std::optional<Match> best(const QString& query, const QList<Candidate>& candidates, double threshold)
{
    // The one best match that passes the threshold, or nothing.
    const QList<Match> found = shortlist(query, candidates, 1, threshold);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool isCorpusCached(const QList<Candidate>& candidates)
{
    // Forms the same key as shortlist without building anything, so it tells whether the next
    // shortlist over these candidates would reuse a corpus.
    return bool(cache().find(corpusKey(texts(active(candidates)))));
}

void clearCorpusCache()
{
    cache().clear();
}

} // namespace qh::EchoFinder
