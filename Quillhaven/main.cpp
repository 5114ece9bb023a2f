#include "Design/AppIconArtwork.h"
#include "Desktop/GuiThreadGuard.h"
#include "Desktop/InstanceChannel.h"
#include "Desktop/LaunchArguments.h"
#include "Shell/QuillhavenApplication.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    QApplication::setOrganizationDomain(QStringLiteral("app.quillhaven"));
    QApplication::setApplicationName(QStringLiteral("Quillhaven"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.quillhaven.Quillhaven"));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(qh::AppIconArtwork::icon());
    qh::GuiThreadGuard::installIfAsked();

    const auto arguments = qh::LaunchArguments::parse(QApplication::arguments().mid(1), QDir::currentPath());
    // The brand pictures come with the export; asking for them opens no window.
    if (arguments.exportBrand)
        return 0;

    auto channel = std::make_unique<qh::InstanceChannel>();
    if (channel->handOver(arguments))
        return 0;
    if (!channel->listen())
        channel.reset();

    qh::QuillhavenApplication quillhaven(std::move(channel));
    quillhaven.start(arguments);
    return app.exec();
}
