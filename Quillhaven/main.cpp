#include <QApplication>

int main(int argc, char** argv)
{
    QApplication::setOrganizationDomain(QStringLiteral("app.quillhaven"));
    QApplication::setApplicationName(QStringLiteral("Quillhaven"));
    QApplication app(argc, argv);
    return app.exec();
}
