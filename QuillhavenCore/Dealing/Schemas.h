#pragma once

#include <QJsonObject>

namespace qh::Prompts {

// The JSON schemas of the replies the dealer asks for. Each call builds a fresh value.
// Every object schema lists all its properties as required and forbids others; counts
// and lengths are asked for in the task texts and enforced by the reply parser.
QJsonObject cardsSchema();
QJsonObject doorsSchema();
QJsonObject textSchema();
QJsonObject landingSchema();
QJsonObject bridgeSchema();

} // namespace qh::Prompts
