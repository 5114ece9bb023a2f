#pragma once

#include <QList>
#include <QString>

#include <cstddef>

namespace qh {

// A dealer lens: the voice and focus the model takes for every dealing step. Its
// instructions go into the system text of each request, and its temperature replaces the
// temperature an operation asks for.
struct DealerProfile {
    QString id;
    QString name;
    // One-line tagline shown with the lens.
    QString helps;
    QString instructions;
    // Identifier of the emblem drawn for the lens.
    QString emblem;
    double temperature = 0;
    bool builtIn = false;

    bool operator==(const DealerProfile&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("name", name);
        v("helps", helps);
        v("instructions", instructions);
        v("emblem", emblem);
        v("temperature", temperature);
        v("builtIn", builtIn);
    }

    // The default lens, the first of the built-in ones.
    static const DealerProfile& quill();
    // The twelve built-in lenses in display order.
    static const QList<DealerProfile>& builtIns();
};

size_t qHash(const DealerProfile& profile, size_t seed = 0);

} // namespace qh
