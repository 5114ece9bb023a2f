// Saves ever newer versions of one deck into the library named on the command line,
// printing "saved <n>" after each save that committed, until it is killed.
#include "Store/ProjectStore.h"

#include "core/Store/CrashDeck.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library> <first version>\n", argv[0]);
        return 2;
    }
    auto store = qh::ProjectStore::open(QString::fromLocal8Bit(argv[1]));
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(store.error().description()));
        return 1;
    }
    for (qint64 n = QByteArray(argv[2]).toLongLong();; ++n) {
        if (auto saved = (*store)->save(qh::storetest::crashDeckVersion(n)); !saved) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error().description()));
            return 1;
        }
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
