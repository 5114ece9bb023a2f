/*
 * Reads a growing reply incrementally and keeps the cards it has found so far. read checks that
 * the new text continues the old one, resetting otherwise, and scan resumes where the last call
 * ended. A stack of Frames tracks each open object or list, with what it expects next and, for
 * objects, the last key. Roles mark the frames on the path root, "cards", card, "doors", door.
 * Finished keys and values update m_cardList and m_cards through takeKey and takeValue, so cards()
 * only assembles stored values. Any character the scan refuses sets m_fallback, and from then on
 * cards() uses PartialJson::parse on the whole text.
 */
#include "Dealing/PartialReplyReader.h"

#include "Dealing/PartialJson.h"

namespace qh {
namespace {

// Deeper replies than this are left to PartialJson, whose JSON reader has its own limit.
constexpr size_t maxDepth = 500;
// Longer literals are refused, which sends the reply to the fallback reading.
constexpr qsizetype maxLiteralLength = 100;
// extends compares only this many characters before the old end, so each call stays cheap. A
// longer text whose last 16 scanned characters match counts as a continuation.
constexpr qsizetype tailToCompare = 16;

// The letters include e and E, but isPlainNumber refuses exponents, so a reply such as 1e3 moves
// to the fallback.
bool isLiteralCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
        || u == u'-';
}

// Only JSON's four space characters count, so any other space outside a string is refused.
bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Decodes the inside of a JSON string. Anything a JSON reader might read differently from
// plain JSON (odd escapes, control characters, broken surrogate pairs) is refused, and the
// caller falls back to the full reading.
std::optional<QString> decodeString(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A surrogate pair is copied whole, and a lone high or low surrogate refuses the string.
        if (c.isHighSurrogate()) {
            if (i + 1 >= raw.size() || !raw.at(i + 1).isLowSurrogate())
                return std::nullopt;
            out += c;
            out += raw.at(++i);
            continue;
        }
        if (c.isLowSurrogate())
            return std::nullopt;
        // Raw tab, newline and carriage return are kept as they are, and every other control
        // character refuses the string.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return std::nullopt;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= raw.size())
            return std::nullopt;
        switch (raw.at(i).unicode()) {
        case u'"':
            out += u'"';
            break;
        case u'\\':
            out += u'\\';
            break;
        case u'/':
            out += u'/';
            break;
        case u'b':
            out += u'\b';
            break;
        case u'f':
            out += u'\f';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'u': {
            if (i + 4 >= raw.size())
                return std::nullopt;
            int code = 0;
            for (int k = 1; k <= 4; ++k) {
                const int digit = hexValue(raw.at(i + k));
                if (digit < 0)
                    return std::nullopt;
                code = code * 16 + digit;
            }
            i += 4;
            // Each escape yields one UTF-16 unit. A pair written as two escapes is rebuilt by
            // appending both.
            out += QChar(char16_t(code));
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

bool isPlainNumber(QStringView literal)
{
    // Only an optional minus, integer digits without a leading zero and an optional fraction with
    // at least one digit pass. -12 and 0.5 pass, while 01, 1. and 1e3 fail.
    qsizetype i = 0;
    if (i < literal.size() && literal.at(i) == u'-')
        ++i;
    const qsizetype digitsStart = i;
    while (i < literal.size() && literal.at(i).isDigit() && literal.at(i).unicode() < 128)
        ++i;
    const qsizetype integerDigits = i - digitsStart;
    if (integerDigits == 0 || (integerDigits > 1 && literal.at(digitsStart) == u'0'))
        return false;
    if (i < literal.size() && literal.at(i) == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < literal.size() && literal.at(i).unicode() >= u'0' && literal.at(i).unicode() <= u'9')
            ++i;
        if (i == fractionStart)
            return false;
    }
    return i == literal.size();
}

} // namespace

void PartialReplyReader::reset()
{
    *this = PartialReplyReader();
}

bool PartialReplyReader::extends(const QString& text) const
{
    if (text.size() < m_consumed)
        return false;
    // With 5 characters consumed, characters 0 to 4 of both texts are compared.
    const qsizetype length = std::min(tailToCompare, m_consumed);
    return QStringView(text).mid(m_consumed - length, length)
        == QStringView(m_text).mid(m_consumed - length, length);
}

void PartialReplyReader::read(const QString& textSoFar)
{
    if (!extends(textSoFar))
        reset();
    // Stored before scanning, because scan and the fallback in cards() read m_text.
    m_text = textSoFar;
    // Once the root has closed or the fallback is set, the text is only stored.
    if (!m_fallback && !m_done)
        scan(m_consumed);
    // A token still open at the end keeps its state in m_token, m_tokenStart and m_escaped, so the
    // next call resumes inside it.
    m_consumed = m_text.size();
}

void PartialReplyReader::scan(qsizetype from)
{
    qsizetype i = from;
    if (!m_started) {
        // Text before the first "{" is skipped, as in PartialJson, and the root frame is pushed
        // only once.
        const qsizetype open = m_text.indexOf(u'{', i);
        if (open < 0)
            return;
        m_started = true;
        m_stack.push_back(Frame { true, Role::Root, Expect::KeyOrEnd, {} });
        i = open + 1;
    }
    const qsizetype size = m_text.size();
    const QChar* data = m_text.constData();
    while (i < size && !m_done && !m_fallback) {
        if (m_token == Token::String) {
            // Inside a string only backslashes and the closing quote matter, and decoding waits
            // for the whole string.
            for (; i < size; ++i) {
                const QChar c = data[i];
                if (m_escaped) {
                    m_escaped = false;
                } else if (c == u'\\') {
                    m_escaped = true;
                } else if (c == u'"') {
                    m_token = Token::None;
                    if (!finishString(i))
                        m_fallback = true;
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (m_token == Token::Literal) {
            // The character that ends a literal is not consumed here; after finishLiteral it falls
            // through to takeOutside in the same pass.
            if (isLiteralCharacter(data[i])) {
                ++i;
                continue;
            }
            m_token = Token::None;
            if (!finishLiteral(i)) {
                m_fallback = true;
                break;
            }
        }
        if (!takeOutside(i))
            m_fallback = true;
        ++i;
    }
}

// Checks one character outside any token against the innermost frame and returns false for
// anything plain JSON would not allow there.
bool PartialReplyReader::takeOutside(qsizetype i)
{
    const QChar c = m_text.at(i);
    if (isJsonSpace(c))
        return true;
    Frame& frame = m_stack.back();
    const bool wantsKey = frame.expect == Expect::KeyOrEnd || frame.expect == Expect::Key;
    const bool wantsValue = frame.expect == Expect::ValueOrEnd || frame.expect == Expect::Value;
    switch (c.unicode()) {
    case u'"':
        if (!wantsKey && !wantsValue)
            return false;
        m_token = Token::String;
        m_tokenStart = i;
        m_keyToken = wantsKey;
        return true;
    case u'{':
    case u'[':
        // Opening past maxDepth is refused, which hands such replies to the fallback.
        if (!wantsValue || m_stack.size() >= maxDepth)
            return false;
        openContainer(c == u'{');
        return true;
    case u'}':
    case u']':
        return closeContainer(c == u'}');
    case u':':
        if (frame.expect != Expect::Colon)
            return false;
        frame.expect = Expect::Value;
        return true;
    case u',':
        if (frame.expect != Expect::CommaOrEnd)
            return false;
        // After a comma an object expects Key, not KeyOrEnd, so a trailing comma before a closer
        // is refused.
        frame.expect = frame.isObject ? Expect::Key : Expect::Value;
        return true;
    default:
        // A literal may start only where a value is expected.
        if (!wantsValue || !isLiteralCharacter(c))
            return false;
        m_token = Token::Literal;
        m_tokenStart = i;
        return true;
    }
}

bool PartialReplyReader::finishString(qsizetype end)
{
    std::optional<QString> decoded
        = decodeString(QStringView(m_text).mid(m_tokenStart + 1, end - m_tokenStart - 1));
    if (!decoded)
        return false;
    if (m_keyToken)
        takeKey(*decoded);
    else
        takeValue(Element::Other, decoded, Role::Other);
    return true;
}

bool PartialReplyReader::finishLiteral(qsizetype end)
{
    const QStringView literal = QStringView(m_text).mid(m_tokenStart, end - m_tokenStart);
    if (literal.size() > maxLiteralLength)
        return false;
    if (literal != u"true" && literal != u"false" && literal != u"null" && !isPlainNumber(literal))
        return false;
    takeValue(Element::Literal, std::nullopt, Role::Other);
    return true;
}

// A key that has arrived without its value yet reads as null, so the member it names is
// no longer what an earlier member of the same name said.
void PartialReplyReader::takeKey(const QString& key)
{
    Frame& frame = m_stack.back();
    frame.key = key;
    frame.expect = Expect::Colon;
    switch (frame.role) {
    case Role::Root:
        // A repeated "cards" key hides the earlier list until its own value arrives as a list.
        if (key == u"cards")
            m_cardList.present = false;
        break;
    case Role::Card:
        if (key == u"doors")
            m_cards.back().doorList.present = false;
        else
            setCardField(key, std::nullopt);
        break;
    case Role::Door:
        if (key == u"label")
            m_cards.back().doors.back().label.reset();
        else if (key == u"op")
            m_cards.back().doors.back().hasOp = true;
        break;
    default:
        break;
    }
}

// Members are converted once, when their string arrives, so showing the cards after each
// piece of the stream costs nothing more.
void PartialReplyReader::setCardField(const QString& key, const std::optional<QString>& text)
{
    PartialCard& shown = m_cards.back().shown;
    // Other keys are ignored, and a null text clears the member.
    if (key == u"type")
        shown.kind = text ? PartialCard::kindFrom(*text) : std::nullopt;
    else if (key == u"title")
        shown.title = text ? PartialCard::titleFrom(*text) : std::nullopt;
    else if (key == u"body")
        shown.body = text ? std::optional(PartialCard::bodyFrom(*text)) : std::nullopt;
    else if (key == u"kicker")
        shown.kicker = text;
}

// Called for every finished value, including each container as it opens. opened is that
// container's role, and Other for strings and literals.
void PartialReplyReader::takeValue(Element kind, const std::optional<QString>& text, Role opened)
{
    Frame& frame = m_stack.back();
    frame.expect = Expect::CommaOrEnd;
    // Starting a list clears its old contents, so a second "cards" list replaces the first, as a
    // JSON reader keeps the last duplicate key.
    const auto startList = [](List& list) { list = List { true, {}, 0 }; };
    const auto addElement = [](List& list, Element element) {
        list.elements.push_back(element);
        // nonObjects counts the elements that would make PartialCard::listFrom reject the list.
        if (element != Element::Object)
            ++list.nonObjects;
    };
    switch (frame.role) {
    case Role::Root:
        if (frame.key == u"cards") {
            // A "cards" value that is not a list leaves m_cardList hidden, as takeKey set it.
            if (opened == Role::Cards) {
                startList(m_cardList);
                m_cards.clear();
            }
        }
        break;
    case Role::Cards:
        addElement(m_cardList, kind);
        if (opened == Role::Card)
            m_cards.emplace_back();
        break;
    case Role::Card:
        if (frame.key == u"doors") {
            if (opened == Role::Doors) {
                startList(m_cards.back().doorList);
                m_cards.back().doors.clear();
            }
        } else {
            setCardField(frame.key, text);
        }
        break;
    case Role::Doors:
        addElement(m_cards.back().doorList, kind);
        if (opened == Role::Door)
            m_cards.back().doors.emplace_back();
        break;
    case Role::Door:
        if (frame.key == u"label")
            m_cards.back().doors.back().label
                = text ? std::optional(PartialCard::doorFrom(*text)) : std::nullopt;
        break;
    case Role::Other:
        break;
    }
}

void PartialReplyReader::openContainer(bool isObject)
{
    const Frame& parent = m_stack.back();
    Role role = Role::Other;
    // The role comes from the parent frame and its key; the role is recorded in the parent through
    // takeValue before the child frame is pushed.
    if (parent.role == Role::Root && !isObject && parent.key == u"cards")
        role = Role::Cards;
    else if (parent.role == Role::Cards && isObject)
        role = Role::Card;
    else if (parent.role == Role::Card && !isObject && parent.key == u"doors")
        role = Role::Doors;
    else if (parent.role == Role::Doors && isObject)
        role = Role::Door;
    takeValue(isObject ? Element::Object : Element::Other, std::nullopt, role);
    m_stack.push_back(Frame { isObject, role, isObject ? Expect::KeyOrEnd : Expect::ValueOrEnd, {} });
}

bool PartialReplyReader::closeContainer(bool isObject)
{
    const Frame& frame = m_stack.back();
    // Mismatched closers are refused, and so are closers after a colon or comma, such as [1,].
    if (frame.isObject != isObject)
        return false;
    const bool canEnd = frame.expect == Expect::CommaOrEnd
        || frame.expect == (isObject ? Expect::KeyOrEnd : Expect::ValueOrEnd);
    if (!canEnd)
        return false;
    m_stack.pop_back();
    // Closing the root stops all further scanning.
    if (m_stack.empty())
        m_done = true;
    return true;
}

// A literal at the very end of the innermost open list is dropped by the completion (it
// may still grow), unless a newer literal is being written after it.
bool PartialReplyReader::listShows(const List& list, bool innermost) const
{
    if (!list.present)
        return false;
    if (list.nonObjects == 0)
        return true;
    // Because a literal still being written is not yet in elements, {"cards":[{},5, shows its
    // card, as the completion drops the 5. Once 6 is being written, the completion drops only the
    // 6, the 5 stays, and no cards show.
    return list.nonObjects == 1 && innermost && m_token != Token::Literal
        && list.elements.back() == Element::Literal;
}

QList<PartialCard> PartialReplyReader::cards() const
{
    if (m_fallback) {
        const std::optional<QJsonObject> reply = PartialJson::parse(m_text);
        return reply ? PartialCard::listFrom(*reply) : QList<PartialCard> {};
    }
    if (!m_started)
        return {};
    // After the root closes, no list is the innermost open one.
    const Role top = m_done ? Role::Root : m_stack.back().role;
    if (!listShows(m_cardList, top == Role::Cards))
        return {};
    QList<PartialCard> list;
    list.reserve(qsizetype(m_cards.size()));
    for (size_t index = 0; index < m_cards.size(); ++index) {
        const Card& card = m_cards[index];
        PartialCard shown = card.shown;
        // Only the last card's door list can be the innermost open list.
        const bool innermost = top == Role::Doors && index + 1 == m_cards.size();
        if (listShows(card.doorList, innermost)) {
            for (const Door& door : card.doors) {
                // A door shows only when its label is a string and its "op" key has been written.
                if (door.label && door.hasOp)
                    shown.doors.append(*door.label);
            }
        }
        list.append(std::move(shown));
    }
    return list;
}

} // namespace qh
