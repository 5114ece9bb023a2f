#include "AgentTools/StepText.h"

#include "Support/Text.h"

#include <QRegularExpression>

namespace qh::StepText {

QString relative(const QString& path, const QString& folder)
{
    const QString root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString privateFolder = QStringLiteral("/private");
    if (path.startsWith(root))
        return path.mid(root.size());
    if (path.startsWith(privateFolder + root))
        return path.mid(privateFolder.size() + root.size());
    if (root.startsWith(privateFolder + QLatin1Char('/')) && path.startsWith(root.mid(privateFolder.size())))
        return path.mid(root.size() - privateFolder.size());
    return path;
}

namespace {

bool readsAsProse(const QString& line)
{
    static const char* const marks[] = { "{", "}", "[", "]", "\\n", "    at ", "Traceback", "node:internal",
        "0x", "<", ">", "=", "::", "://" };
    for (const char* mark : marks) {
        if (line.contains(QLatin1String(mark)))
            return false;
    }
    if (line.toLower().startsWith(QLatin1String("at ")))
        return false;
    static const QRegularExpression exceptionType = Text::pattern(R"(^[A-Za-z.]+(Error|Exception)\b)");
    static const QRegularExpression path = Text::pattern(R"((?:^|[\s'"(])(?:~|\.\.|\.)?/\S+/)");
    static const QRegularExpression code = Text::pattern(R"(\b[A-Z][A-Z0-9_]{4,}\b)");
    if (exceptionType.match(line).hasMatch() || path.match(line).hasMatch() || code.match(line).hasMatch())
        return false;
    qsizetype all = 0;
    qsizetype plain = 0;
    for (const char32_t scalar : line.toUcs4()) {
        ++all;
        if (scalar == U' ' || QChar::isLetter(scalar))
            ++plain;
    }
    return plain >= 0.7 * double(all);
}

} // namespace

std::optional<QString> plainProblem(const QString& text)
{
    QString line;
    for (const QString& candidate : text.split(QLatin1Char('\n'))) {
        line = candidate.trimmed();
        if (!line.isEmpty())
            break;
    }
    line.remove(QLatin1Char('`'));
    for (const char* prefix : { "error:", "fatal:", "warning:" }) {
        if (line.toLower().startsWith(QLatin1String(prefix)))
            line = line.mid(qsizetype(qstrlen(prefix))).trimmed();
    }
    if (line.isEmpty() || Text::wordCount(line) > 20 || Text::characterCount(line) > 160)
        return std::nullopt;
    if (!readsAsProse(line))
        return std::nullopt;
    return line;
}

} // namespace qh::StepText
