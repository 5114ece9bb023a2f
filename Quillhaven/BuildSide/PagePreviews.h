#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// What each build card's page preview learned about its page, keyed by the card: the
// problems the page reported, whether the person is pointing at an element, the element
// they picked, and whether the page answered. The small preview on the table and the big
// one of the open card read the same entries. Nothing goes when a card or deck does;
// entries leave only through the operations below. GUI thread only.
class PagePreviews final : public QObject {
    Q_OBJECT

public:
    struct Issue {
        enum class Kind {
            Error,
            Missing,
            Console,
        };
        Kind kind = Kind::Error;
        QString message;
        std::optional<QString> source; // the script or resource it came from

        bool operator==(const Issue&) const = default;
        // "error", "missing", "console"; none for any other word.
        static std::optional<Kind> kindNamed(const QString& word);
    };

    struct Element {
        QString selector; // finds the element again
        QString tag;
        QString text; // as shown
        QString html; // the start of its markup

        bool operator==(const Element&) const = default;
        // The short label an ask bar shows: the tag and up to five words of its text in
        // curly quotes, or the tag in angle brackets when it shows no text.
        QString name() const;
    };

    enum class Reach {
        Loading,
        Loaded,
        Unreachable,
    };

    // The most problems kept per card; later ones are dropped.
    static constexpr qsizetype issueLimit = 30;

    using QObject::QObject;

    const QHash<QUuid, QList<Issue>>& issues() const { return m_issues; }
    const QSet<QUuid>& pointing() const { return m_pointing; }
    const QHash<QUuid, Element>& picked() const { return m_picked; }
    const QHash<QUuid, Reach>& reach() const { return m_reach; }

    // Adds a problem unless the card has it already or holds `issueLimit`.
    void report(const Issue& issue, const QUuid& card);
    // A new page starts loading: its problems go; a page that didn't answer stays so
    // until a load finishes.
    void pageLoading(const QUuid& card);
    void setReach(Reach reach, const QUuid& card);
    void startPointing(const QUuid& card);
    // A pick replaces the card's earlier one.
    void pick(const Element& element, const QUuid& card);
    // Pointing ends and the picked element is forgotten; both are told even when there
    // was nothing to end.
    void stopPointing(const QUuid& card);

Q_SIGNALS:
    // Each names the card whose entry changed.
    void issuesChanged(const QUuid& card);
    void pointingChanged(const QUuid& card);
    void pickedChanged(const QUuid& card);
    void reachChanged(const QUuid& card);

private:
    QHash<QUuid, QList<Issue>> m_issues;
    QSet<QUuid> m_pointing;
    QHash<QUuid, Element> m_picked;
    QHash<QUuid, Reach> m_reach;
};

} // namespace qh
