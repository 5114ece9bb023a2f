#include "App/SettingsStore.h"
#include "DeckExport/ExportJobs.h"
#include "Design/Brand/AppIconArtwork.h"
#include "Desktop/GuiThreadGuard.h"
#include "Desktop/InstanceChannel.h"
#include "Desktop/LaunchArguments.h"
#include "Export/BrandExport.h"
#include "Pages/PageProfile.h"
#include "Shell/QuillhavenApplication.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Writes the brand pictures and quits: no window, no display, no library.
int exportBrand(int argc, char** argv, const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QList<QString> failed = qh::BrandExport::run(folder);
    for (const QString& failure : failed)
        std::fprintf(stderr, "Couldn't write %s\n", qPrintable(failure));
    return failed.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setOrganizationDomain(QStringLiteral("app.quillhaven"));
    QApplication::setApplicationName(QStringLiteral("Quillhaven"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillhaven.Quillhaven"));

    // The arguments come first: the brand mode needs neither a display nor the library.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    const auto arguments = qh::LaunchArguments::parse(given, QDir::currentPath());
    if (arguments.exportBrand)
        return exportBrand(argc, argv, *arguments.exportBrand);

    // The page scheme exists before anything of the web engine does.
    qh::PageProfile::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(qh::AppIconArtwork::icon());
    qh::GuiThreadGuard::installIfAsked();

    // A running copy is asked to take the arguments first; when none does, the settings
    // file (the first window's look, the deck it opens) is read. Neither waits on the GUI
    // thread; the program is made and its window shown as soon as they are done.
    auto channel = std::make_unique<qh::InstanceChannel>();
    std::unique_ptr<qh::QuillhavenApplication> quillhaven;
    channel->start(arguments, [&app, &quillhaven, &channel, &arguments](qh::InstanceChannel::Start found) {
        if (found == qh::InstanceChannel::Start::HandedOver) {
            QCoreApplication::exit(0);
            return;
        }
        if (found == qh::InstanceChannel::Start::WithoutChannel)
            channel.reset();
        qh::SettingsStore::readInBackground(qh::SettingsStore::defaultPath(), &app,
            [&quillhaven, &channel, &arguments](qh::SettingsStore::Found settings) {
                quillhaven
                    = std::make_unique<qh::QuillhavenApplication>(std::move(channel), std::move(settings));
                quillhaven->start(arguments);
            });
    });
    const int status = app.exec();
    // A film or picture still rendering stops, and its temporary file goes with it.
    qh::ExportJobs::stopAll();
    quillhaven.reset();
    return status;
}
