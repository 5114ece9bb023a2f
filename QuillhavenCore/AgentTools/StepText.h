#pragma once

#include <QString>

#include <optional>

namespace qh {

// How an agent's steps are worded for the person.
namespace StepText {

// The path relative to the run's folder when it lies inside it, else unchanged. Plain
// prefix tests, case-sensitive and on the text as written; "/private" in front of
// either side is looked through, since some tools report temporary folders that way.
QString relative(const QString& path, const QString& folder);

// The first line of an error text when it reads as a sentence for a person (without
// "error:" and similar marks), or nothing for code, traces, paths and error codes.
std::optional<QString> plainProblem(const QString& text);

} // namespace StepText
} // namespace qh
