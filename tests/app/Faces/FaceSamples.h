#pragma once

#include "Model/Card.h"

#include <QList>

// Cards that between them show every part of a face, for the face tests and specimens.
namespace qh::test {

struct SampleCard {
    const char* name;
    Card card;
};

QList<SampleCard> sampleCards();

// A card with the title, body and door labels given, dealt by the model on branch 1.
Card dealtCard(const QString& title, const QString& body, const QStringList& doors = {});

} // namespace qh::test
