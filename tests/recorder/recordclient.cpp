// An editor's side of the record service in a process of its own, for the recorder's tests:
// connects to "local:recordservice", registers with the project path given, and appends to the
// file given a line "registered" once the recorder has taken it and "historyListChanged" for
// each such signal. Ends when terminated.
//   korvanta_recordclient <record file> <project path>
#include "RecordServiceClient.h"

#include <QCoreApplication>
#include <QFile>

namespace {
void note(const QString& path, const QByteArray& line)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString record = app.arguments().value(1);
    const QString project = app.arguments().value(2);
    if (record.isEmpty())
        return 2;
    RecordServiceClient client;
    QObject::connect(&client, &RecordServiceClient::clientHandleChanged, &app, [&] {
        if (client.clientHandle() > 0)
            note(record, "registered");
    });
    QObject::connect(&client, &RecordServiceClient::historyListChanged, &app,
                     [&] { note(record, "historyListChanged"); });
    client.registerAsClient(QStringLiteral("recordclient"), project);
    if (!client.connectToServer(QStringLiteral("local:recordservice")))
        return 3;
    return app.exec();
}
