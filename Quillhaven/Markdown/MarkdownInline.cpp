/*
 * Parses the inline marks of one text in a single pass and returns the shown text as runs.
 * InlineParser gathers plain characters in pending and flushes them into a Text node before each
 * structural node, so the nodes, linked by index, follow text order. Runs of "*", "_" and "~"
 * become Delimiters nodes and entries in their own linked list. "[" is stacked, and a "]" followed
 * by a link tail settles the emphasis inside the brackets first and turns its "[" node into a link
 * start. After the scan, processEmphasis pairs the remaining delimiters by inserting Open and
 * Close nodes, and collect walks the nodes, tracking open marks and the current link, to build
 * merged runs.
 */
#include "Markdown/MarkdownInline.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <vector>

namespace qh {

namespace {

using Mark = MarkdownInline::Mark;
using Marks = MarkdownInline::Marks;

// Link addresses and titles longer than this are not links. Without a bound, text like
// "[a](" repeated thousands of times would scan to the end of the text from every "](".
constexpr qsizetype maxLinkPart = 2048;
// An autolink between angle brackets is at most this long.
constexpr qsizetype maxAutolink = 2048;
// An address that nests parentheses deeper than this is not a link.
constexpr int maxParenDepth = 32;

// The four ranges are exactly the 32 ASCII punctuation characters: "!" to "/", ":" to "@", "[" to
// "`" and "{" to "~".
bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'`')
        || (u >= u'{' && u <= u'~');
}

// Adds Unicode punctuation and symbols; used only to decide which side a delimiter run flanks.
bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

bool isInlineLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The scan in run stops only at these; "(", ")" and ">" are read by closeBracket and autolink
// after they find "]" or "<".
bool isSpecial(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'~':
    case u'[':
    case u']':
    case u'<':
        return true;
    default:
        return false;
    }
}

// One piece of the parsed text, kept in a doubly linked list so marks can be put
// between pieces as delimiters are matched.
struct Node {
    // Text is also the kind of a "[" node until a link tail turns it into OpenLink; Open and Close
    // are added by match around the text a mark covers.
    enum class Kind : quint8 { Text, Code, Delimiters, Open, Close, OpenLink, CloseLink };
    Kind kind = Kind::Text;
    Mark mark = Mark::Emphasis; // Open and Close
    QChar delimiter; // Delimiters
    int count = 0; // Delimiters: how many are left unmatched
    QString text; // Text and Code: the characters; OpenLink: the address
    // Indices into the node vector, -1 at the ends of the list; nodes are never removed, only
    // linked around.
    int prev = -1;
    int next = -1;
};

// A run of "*", "_" or "~" that may still open or close a mark. The list of them is
// in text order; indices only grow, so "above the bottom" is "index greater than".
struct Delimiter {
    // The Delimiters node, whose count falls as matches use its characters; length keeps the
    // original size.
    int node = -1;
    QChar c;
    int length = 0; // the whole run as written, for the rule of three
    bool canOpen = false;
    bool canClose = false;
    int prev = -1;
    int next = -1;
};

struct Bracket {
    int node = -1;
    int delimiterBottom = -1; // the last delimiter before the bracket
    int linksBefore = 0; // links made before this bracket; a later link deactivates it
};

// end is the index just past the closing ")"; the title, if any, is not kept.
struct LinkTail {
    QString address;
    qsizetype end = 0;
};

class InlineParser {
public:
    // s is a view, so the text must outlive the parser; parse builds and runs it in one
    // expression.
    explicit InlineParser(QStringView text)
        : s(text)
    {
    }

    QList<MarkdownInline::Run> run()
    {
        // Each branch returns the index after what it used, at least one past i, so the loop
        // always ends.
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            if (!isSpecial(c)) {
                qsizetype end = i + 1;
                while (end < s.size() && !isSpecial(s[end]))
                    ++end;
                pending.append(s.sliced(i, end - i));
                i = end;
            } else if (c == u'\\') {
                i = escape(i);
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'[') {
                // "[" is kept as a Text node holding "[" so a later "]" can clear it or leave it
                // as written.
                openBracket();
                ++i;
            } else if (c == u']') {
                i = closeBracket(i);
            } else if (c == u'<') {
                i = autolink(i);
            } else {
                i = delimiterRun(i);
            }
        }
        flush();
        // The bottom -1 lets every delimiter still listed after the link brackets take part.
        processEmphasis(-1);
        return collect();
    }

private:
    qsizetype escape(qsizetype i)
    {
        // A backslash before ASCII punctuation shows only that character, so "\*" is a literal "*"
        // that can never be a delimiter. Before anything else the backslash itself is shown and
        // the next character is read normally.
        if (i + 1 < s.size() && isAsciiPunctuation(s[i + 1])) {
            pending.append(s[i + 1]);
            return i + 2;
        }
        pending.append(s[i]);
        return i + 1;
    }

    qsizetype runLength(qsizetype i) const
    {
        qsizetype end = i;
        while (end < s.size() && s[end] == s[i])
            ++end;
        return end - i;
    }

    // The start of the first run of exactly `length` backticks at or after `from`.
    std::optional<qsizetype> closingBackticks(qsizetype from, qsizetype length)
    {
        // Built once, on the first code span: for each run length, the starts of all runs of
        // exactly that length, in increasing order, so lower_bound finds the next closer without
        // rescanning the text for every opening run.
        if (!backticksIndexed) {
            backticksIndexed = true;
            for (qsizetype i = 0; i < s.size();) {
                if (s[i] != u'`') {
                    ++i;
                    continue;
                }
                const qsizetype n = runLength(i);
                backtickRuns[n].append(i);
                i += n;
            }
        }
        // Since whole runs are indexed, a run of two backticks cannot close inside a run of three.
        const auto found = backtickRuns.constFind(length);
        if (found == backtickRuns.cend())
            return std::nullopt;
        const auto at = std::lower_bound(found->cbegin(), found->cend(), from);
        if (at == found->cend())
            return std::nullopt;
        return *at;
    }

    qsizetype codeSpan(qsizetype i)
    {
        const qsizetype length = runLength(i);
        // Searching from i + length keeps the opening run from closing itself.
        const auto close = closingBackticks(i + length, length);
        if (!close) {
            // Without a closer of the same length the whole run is literal text and the scan goes
            // on after it.
            pending.append(s.sliced(i, length));
            return i + length;
        }
        QString code = s.sliced(i + length, *close - i - length).toString();
        for (QChar& c : code) {
            if (isInlineLineEnd(c))
                c = u' ';
        }
        const bool onlySpaces = std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c == u' '; });
        // Line ends become spaces first. Then one space is stripped from each end when both ends
        // have one and the code is not all spaces, so "`` ` ``" gives "`" and "`  `" keeps its two
        // spaces.
        if (code.size() >= 2 && code.front() == u' ' && code.back() == u' ' && !onlySpaces)
            code = code.sliced(1, code.size() - 2);
        flush();
        Node node;
        node.kind = Node::Kind::Code;
        node.text = code;
        append(std::move(node));
        return *close + length;
    }

    qsizetype delimiterRun(qsizetype i)
    {
        const QChar c = s[i];
        const qsizetype length = runLength(i);
        // The start and end of the text count as white space for flanking.
        const QChar before = i > 0 ? s[i - 1] : QChar(u' ');
        const QChar after = i + length < s.size() ? s[i + length] : QChar(u' ');
        const bool spaceBefore = before.isSpace();
        const bool spaceAfter = after.isSpace();
        // A left-flanking run can open and a right-flanking one close. In "a*b" the run flanks
        // both sides, so "*" may open or close. For "_" each side also needs punctuation beside
        // it, so in "a_b" the underscore does neither and stays text.
        const bool leftFlanking
            = !spaceAfter && (!isPunctuation(after) || spaceBefore || isPunctuation(before));
        const bool rightFlanking
            = !spaceBefore && (!isPunctuation(before) || spaceAfter || isPunctuation(after));
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        if (c == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        // Strikethrough takes one or two tildes; longer runs are plain text.
        if (c == u'~' && length > 2)
            canOpen = canClose = false;
        // A run that can neither open nor close never becomes a node.
        if (!canOpen && !canClose) {
            pending.append(s.sliced(i, length));
            return i + length;
        }
        flush();
        Node node;
        node.kind = Node::Kind::Delimiters;
        node.delimiter = c;
        // Lengths above INT_MAX are clamped so count fits in an int.
        node.count = int(std::min<qsizetype>(length, INT_MAX));
        const int index = append(std::move(node));
        Delimiter delimiter;
        delimiter.node = index;
        delimiter.c = c;
        delimiter.length = nodes[index].count;
        delimiter.canOpen = canOpen;
        delimiter.canClose = canClose;
        // New delimiters go at the tail of the delimiter list, whose order is text order.
        delimiter.prev = lastDelimiter;
        delimiters.push_back(delimiter);
        const int added = int(delimiters.size()) - 1;
        if (lastDelimiter >= 0)
            delimiters[lastDelimiter].next = added;
        lastDelimiter = added;
        return i + length;
    }

    void openBracket()
    {
        flush();
        Node node;
        node.text = QStringLiteral("[");
        const int index = append(std::move(node));
        // The bracket keeps the tail of the delimiter list and the link count at this point, for
        // closeBracket.
        brackets.push_back({ index, lastDelimiter, linksMade });
    }

    qsizetype closeBracket(qsizetype i)
    {
        if (brackets.empty()) {
            pending.append(s[i]);
            return i + 1;
        }
        // The bracket is popped whether or not a link follows; a failed one leaves its "[" as
        // text.
        const Bracket bracket = brackets.back();
        brackets.pop_back();
        // A link cannot contain a link: a bracket opened before the last link is plain text.
        const bool active = bracket.linksBefore == linksMade;
        const auto tail = active ? linkTail(i + 1) : std::nullopt;
        if (!tail) {
            pending.append(s[i]);
            return i + 1;
        }
        flush();
        // Emphasis inside the label is settled now, down to the bracket's bottom, and those
        // delimiters are then unlinked, so a delimiter in the label can never pair with one
        // outside it.
        processEmphasis(bracket.delimiterBottom);
        // The count rises even when the address does not open, so brackets around this one still
        // become plain text.
        ++linksMade;
        Node& open = nodes[bracket.node];
        open.text.clear();
        // When the address does not open, the label stays as plain text and the "(address)" part
        // is still consumed, so the address is not shown.
        if (MarkdownInline::opens(tail->address)) {
            open.kind = Node::Kind::OpenLink;
            open.text = tail->address;
            Node close;
            close.kind = Node::Kind::CloseLink;
            append(std::move(close));
        }
        return tail->end;
    }

    qsizetype skipWhitespace(qsizetype i) const
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
        return i;
    }

    // The "(address "title")" after a closing bracket, or nothing when it is not there.
    std::optional<LinkTail> linkTail(qsizetype i) const
    {
        if (i >= s.size() || s[i] != u'(')
            return std::nullopt;
        i = skipWhitespace(i + 1);
        LinkTail tail;
        // Angle-bracket form: the address may hold spaces and ")", but no "<" or line end, and no
        // more than maxLinkPart characters, and must end with ">". A backslash skips the character
        // after it.
        if (i < s.size() && s[i] == u'<') {
            qsizetype end = i + 1;
            while (end < s.size() && end - i <= maxLinkPart && s[end] != u'>' && s[end] != u'<'
                && !isInlineLineEnd(s[end])) {
                end += (s[end] == u'\\' && end + 1 < s.size()) ? 2 : 1;
            }
            if (end >= s.size() || s[end] != u'>')
                return std::nullopt;
            tail.address = unescape(s.sliced(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // Bare form: stops at white space, a control character or a ")" with no open "("
            // before it; balanced parentheses stay, so "(a(b)c)" gives "a(b)c".
            qsizetype end = i;
            int depth = 0;
            while (end < s.size() && end - i <= maxLinkPart) {
                const QChar c = s[end];
                if (c.isSpace() || c.category() == QChar::Other_Control)
                    break;
                if (c == u'\\' && end + 1 < s.size() && isAsciiPunctuation(s[end + 1])) {
                    end += 2;
                    continue;
                }
                if (c == u'(' && ++depth > maxParenDepth)
                    return std::nullopt;
                if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                }
                ++end;
            }
            // An unclosed "(" or an address cut off at the bound means no link.
            if (depth != 0 || end - i > maxLinkPart)
                return std::nullopt;
            tail.address = unescape(s.sliced(i, end - i));
            i = end;
        }
        const qsizetype afterAddress = i;
        i = skipWhitespace(i);
        // A title needs white space before it and is wrapped in double quotes, single quotes or
        // parentheses; it is skipped, not kept.
        if (i < s.size() && i > afterAddress && (s[i] == u'"' || s[i] == u'\'' || s[i] == u'(')) {
            const QChar closer = s[i] == u'(' ? QChar(u')') : s[i];
            qsizetype end = i + 1;
            while (end < s.size() && end - i <= maxLinkPart && s[end] != closer)
                end += (s[end] == u'\\' && end + 1 < s.size()) ? 2 : 1;
            if (end >= s.size() || s[end] != closer)
                return std::nullopt;
            i = skipWhitespace(end + 1);
        }
        // Whatever follows must be the closing ")", or there is no link.
        if (i >= s.size() || s[i] != u')')
            return std::nullopt;
        tail.end = i + 1;
        return tail;
    }

    // Same rule as escape: a backslash is dropped only before ASCII punctuation.
    static QString unescape(QStringView text)
    {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1]))
                ++i;
            out.append(text[i]);
        }
        return out;
    }

    // A scheme is 2 to 32 ASCII characters: a letter, then letters, digits, "+", "." or "-".
    static bool isScheme(QStringView text)
    {
        if (text.size() < 2 || text.size() > 32 || !(text[0].isLetter() && text[0].unicode() < 128))
            return false;
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-');
        });
    }

    // Exactly one "@", with something on both sides; the domain is ASCII letters, digits, "." and
    // "-", and neither starts nor ends with ".".
    static bool isEmail(QStringView text)
    {
        const qsizetype at = text.indexOf(u'@');
        if (at <= 0 || at == text.size() - 1 || text.indexOf(u'@', at + 1) >= 0)
            return false;
        const auto asciiWord = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
        const QStringView local = text.first(at);
        const QStringView domain = text.sliced(at + 1);
        return std::all_of(local.cbegin(), local.cend(),
                   [&](QChar c) { return asciiWord(c) || QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c); })
            && std::all_of(domain.cbegin(), domain.cend(),
                [&](QChar c) { return asciiWord(c) || c == u'.' || c == u'-'; })
            && domain.front() != u'.' && domain.back() != u'.';
    }

    // "<https://example.com>" or "<someone@example.com>"; any other "<" is plain text, so
    // HTML shows as written.
    qsizetype autolink(qsizetype i)
    {
        qsizetype end = i + 1;
        // The candidate ends at the first "<", ">", white space or control character, or after
        // maxAutolink characters.
        while (end < s.size() && end - i <= maxAutolink && s[end] != u'<' && s[end] != u'>'
            && !s[end].isSpace() && s[end].category() != QChar::Other_Control)
            ++end;
        if (end >= s.size() || s[end] != u'>') {
            pending.append(s[i]);
            return i + 1;
        }
        const QStringView inside = s.sliced(i + 1, end - i - 1);
        const qsizetype colon = inside.indexOf(u':');
        QString address;
        if (colon > 0 && isScheme(inside.first(colon)))
            address = inside.toString();
        else if (isEmail(inside))
            address = QStringLiteral("mailto:") + inside.toString();
        else {
            pending.append(s[i]);
            return i + 1;
        }
        flush();
        const bool opens = MarkdownInline::opens(address);
        if (opens) {
            Node open;
            open.kind = Node::Kind::OpenLink;
            open.text = address;
            append(std::move(open));
        }
        // pending is empty after the flush above; the shown text is the inside as written, without
        // any "mailto:" prefix.
        pending = inside.toString();
        flush();
        if (opens) {
            Node close;
            close.kind = Node::Kind::CloseLink;
            append(std::move(close));
        }
        return end + 1;
    }

    void flush()
    {
        if (pending.isEmpty())
            return;
        Node node;
        // pending is cleared after the move so its state is defined for the next characters.
        node.text = std::move(pending);
        pending.clear();
        append(std::move(node));
    }

    // Links the node after the current last one, and records the first node for collect.
    int append(Node node)
    {
        const int index = int(nodes.size());
        node.prev = lastNode;
        nodes.push_back(std::move(node));
        if (lastNode >= 0)
            nodes[lastNode].next = index;
        else
            firstNode = index;
        lastNode = index;
        return index;
    }

    // The new node goes at the end of the vector but into the list right after at, so from here on
    // vector order is not text order; only the links are.
    int insertAfter(int at, Node node)
    {
        const int index = int(nodes.size());
        node.prev = at;
        node.next = nodes[at].next;
        nodes.push_back(std::move(node));
        if (nodes[index].next >= 0)
            nodes[nodes[index].next].prev = index;
        else
            lastNode = index;
        nodes[at].next = index;
        return index;
    }

    // Only the delimiter list changes; the node keeps its count, and collect shows what is left of
    // it as text.
    void unlinkDelimiter(int d)
    {
        Delimiter& delimiter = delimiters[d];
        if (delimiter.prev >= 0)
            delimiters[delimiter.prev].next = delimiter.next;
        if (delimiter.next >= 0)
            delimiters[delimiter.next].prev = delimiter.prev;
        else
            lastDelimiter = delimiter.prev;
        delimiter.prev = delimiter.next = -1;
    }

    // "*" is 0, "_" is 1 and "~" is 2.
    static int kindIndex(QChar c) { return c == u'*' ? 0 : c == u'_' ? 1 : 2; }

    // Matches closers with openers above `bottom`, the way CommonMark does: each closer
    // looks back for the nearest fitting opener, and the point below which no opener of
    // a kind fits is remembered, so every delimiter is passed over a bounded number of times.
    void processEmphasis(int bottom)
    {
        // One floor per delimiter character, per whether the closer can also open, and per
        // original length modulo 3: 3 × 2 × 3 = 18 slots. A closer "**" that cannot open has key 0
        // × 6 + 0 + 2 = 2.
        std::array<int, 3 * 2 * 3> openersBottom;
        openersBottom.fill(bottom);
        int current = lastDelimiter;
        // Walks back from the tail to the first delimiter above bottom; delimiter indices grow in
        // text order, so "above" is a comparison.
        while (current > bottom && delimiters[current].prev > bottom)
            current = delimiters[current].prev;
        if (current <= bottom)
            current = -1;

        // Closers are taken in text order, each looking back for its opener.
        while (current >= 0) {
            Delimiter& closer = delimiters[current];
            if (!closer.canClose) {
                current = closer.next;
                continue;
            }
            const int key = kindIndex(closer.c) * 6 + (closer.canOpen ? 3 : 0) + closer.length % 3;
            int opener = closer.prev;
            // The search stops at bottom or at the remembered floor for this key, below which a
            // closer of the same key already found nothing.
            while (opener > bottom && opener > openersBottom[key] && !fits(delimiters[opener], closer))
                opener = delimiters[opener].prev;
            if (opener <= bottom || opener <= openersBottom[key]) {
                // Later closers with this key will not search at or below closer.prev again. A
                // closer that cannot also open is dropped from the list; one that can stays, as an
                // opener for what follows.
                openersBottom[key] = std::max(closer.prev, bottom);
                const int next = closer.next;
                if (!closer.canOpen)
                    unlinkDelimiter(current);
                current = next;
                continue;
            }
            current = match(opener, current);
        }
        // Whatever is left above bottom can no longer match and leaves the list; its characters
        // show as text.
        while (lastDelimiter > bottom)
            unlinkDelimiter(lastDelimiter);
    }

    bool fits(const Delimiter& opener, const Delimiter& closer) const
    {
        if (opener.c != closer.c || !opener.canOpen)
            return false;
        // Tildes pair only with the same number of tildes still unmatched, so "~a~~" is no
        // strikethrough.
        if (closer.c == u'~')
            return nodes[opener.node].count == nodes[closer.node].count;
        // When either side can both open and close, original lengths summing to a multiple of 3 do
        // not pair unless both are multiples of 3. Lengths 1 and 2 then fail, while 3 and 3 pair.
        const bool either = opener.canClose || closer.canOpen;
        const bool multipleOfThree = (opener.length + closer.length) % 3 == 0;
        return !(either && multipleOfThree && !(opener.length % 3 == 0 && closer.length % 3 == 0));
    }

    // Puts a mark between opener and closer; returns the delimiter to look at next.
    int match(int opener, int closer)
    {
        Node& openNode = nodes[delimiters[opener].node];
        Node& closeNode = nodes[delimiters[closer].node];
        const QChar c = delimiters[closer].c;
        // Two characters are used when both sides have two left, else one; tildes use all, which
        // fits made equal on both sides. "***a***" gives Strong first, then the one "*" left on
        // each side gives Emphasis.
        const int use = c == u'~' ? closeNode.count : (openNode.count >= 2 && closeNode.count >= 2 ? 2 : 1);
        const Mark mark = c == u'~' ? Mark::Strike : use == 2 ? Mark::Strong : Mark::Emphasis;
        openNode.count -= use;
        closeNode.count -= use;
        const int openNodeIndex = delimiters[opener].node;
        const int closeNodeIndex = delimiters[closer].node;

        Node open;
        open.kind = Node::Kind::Open;
        open.mark = mark;
        // Each Open goes right after the opener's node and each Close right before the closer's
        // node, so a later match of the same pair wraps the earlier one: in "***a***" Emphasis
        // encloses Strong.
        insertAfter(openNodeIndex, std::move(open));
        Node close;
        close.kind = Node::Kind::Close;
        close.mark = mark;
        insertAfter(nodes[closeNodeIndex].prev, std::move(close));

        // Delimiters between the two can no longer match anything: they stay as text.
        delimiters[opener].next = closer;
        delimiters[closer].prev = opener;
        // A used-up opener leaves the list, and so does a used-up closer, with the walk going on
        // from its next. Otherwise the same closer looks for another opener.
        if (nodes[openNodeIndex].count == 0)
            unlinkDelimiter(opener);
        if (nodes[closeNodeIndex].count == 0) {
            const int next = delimiters[closer].next;
            unlinkDelimiter(closer);
            return next;
        }
        return closer;
    }

    QList<MarkdownInline::Run> collect() const
    {
        QList<MarkdownInline::Run> runs;
        // Counts, not flags, so a mark closed inside another of the same kind stays on until the
        // outer one closes.
        std::array<int, 3> depth { 0, 0, 0 }; // emphasis, strong, strike
        QString link;
        const auto marksNow = [&] {
            Marks marks;
            if (depth[0] > 0)
                marks |= Mark::Emphasis;
            if (depth[1] > 0)
                marks |= Mark::Strong;
            if (depth[2] > 0)
                marks |= Mark::Strike;
            return marks;
        };
        const auto add = [&](QStringView text, Marks marks) {
            if (text.isEmpty())
                return;
            // Neighbouring pieces with the same marks and link join, so text split by flushes or
            // unmatched delimiters becomes one run.
            if (!runs.isEmpty() && runs.last().marks == marks && runs.last().link == link)
                runs.last().text.append(text);
            else
                runs.append({ text.toString(), marks, link });
        };
        const auto slot = [](Mark mark) { return mark == Mark::Emphasis ? 0 : mark == Mark::Strong ? 1 : 2; };
        for (int i = firstNode; i >= 0; i = nodes[i].next) {
            const Node& node = nodes[i];
            switch (node.kind) {
            case Node::Kind::Text:
                add(node.text, marksNow());
                break;
            case Node::Kind::Code:
                add(node.text, marksNow() | Mark::Code);
                break;
            case Node::Kind::Delimiters:
                // Delimiter characters left unmatched show as text; a fully used node gives an
                // empty string, which add skips.
                add(QString(node.count, node.delimiter), marksNow());
                break;
            case Node::Kind::Open:
                ++depth[slot(node.mark)];
                break;
            case Node::Kind::Close:
                --depth[slot(node.mark)];
                break;
            case Node::Kind::OpenLink:
                // Every run between OpenLink and CloseLink carries that address.
                link = node.text;
                break;
            case Node::Kind::CloseLink:
                link.clear();
                break;
            }
        }
        return runs;
    }

    QStringView s;
    QString pending;
    std::vector<Node> nodes;
    int firstNode = -1;
    int lastNode = -1;
    std::vector<Delimiter> delimiters;
    int lastDelimiter = -1;
    std::vector<Bracket> brackets;
    int linksMade = 0;
    bool backticksIndexed = false;
    // Run length to the sorted starts of every backtick run of that length; filled by
    // closingBackticks.
    QHash<qsizetype, QList<qsizetype>> backtickRuns;
};

} // namespace

QList<MarkdownInline::Run> MarkdownInline::parse(QStringView text)
{
    return InlineParser(text).run();
}

bool MarkdownInline::opens(const QString& address)
{
    // Empty addresses and any with white space or a control character are refused before QUrl sees
    // the text.
    const bool plain = std::none_of(address.cbegin(), address.cend(),
        [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
    if (address.isEmpty() || !plain)
        return false;
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return false;
}

} // namespace qh
