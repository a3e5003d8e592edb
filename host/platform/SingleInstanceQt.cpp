// The instance channel on Linux: a local socket in the user's runtime folder (desktop/SingleInstance.h).
#include "desktop/SingleInstance.h"

#include "desktop/HandOver.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace tovik::desktop {

namespace {

constexpr int kExchangeLimitMs = 5000;

// One later start's connection: its message is read as it arrives, within the size limit and the
// time limit, then answered and closed.
void receiveFrom(QLocalSocket* socket, const SingleInstance::Arrived& arrived)
{
    auto* buffer = new QByteArray;
    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    QTimer::singleShot(kExchangeLimitMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, arrived] {
        buffer->append(socket->readAll());
        const auto length = handOverLength(std::string_view(buffer->constData(), static_cast<std::size_t>(buffer->size())));
        if (buffer->size() >= 4 && !length)
            return socket->abort();
        if (!length || static_cast<std::size_t>(buffer->size()) < 4 + *length)
            return;
        if (static_cast<std::size_t>(buffer->size()) > 4 + *length)
            return socket->abort();
        auto arguments = decodeHandOver(std::string_view(buffer->constData() + 4, *length));
        if (!arguments)
            return socket->abort();
        socket->write(&kHandOverTaken, 1);
        socket->flush();
        socket->disconnectFromServer();
        arrived(std::move(*arguments));
    });
}

class LocalChannel final : public SingleInstance {
public:
    LocalChannel(std::unique_ptr<QLocalServer> server, Arrived arrived) : server_(std::move(server)), arrived_(std::move(arrived))
    {
        QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
            while (auto* socket = server_->nextPendingConnection())
                receiveFrom(socket, arrived_);
        });
    }

private:
    std::unique_ptr<QLocalServer> server_;
    Arrived arrived_;
};

SingleInstance::RunningCopy handOver(QLocalSocket& socket, const std::vector<std::string>& arguments)
{
    const auto message = encodeHandOver(arguments);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(kExchangeLimitMs))
        return SingleInstance::RunningCopy::DidNotAnswer;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kExchangeLimitMs))
            return SingleInstance::RunningCopy::DidNotAnswer;
    }
    char taken = 0;
    socket.read(&taken, 1);
    return taken == kHandOverTaken ? SingleInstance::RunningCopy::TookArguments : SingleInstance::RunningCopy::DidNotAnswer;
}

}

SingleInstance::Claim SingleInstance::claim(const std::string& name, const std::vector<std::string>& arguments, Arrived arrived)
{
    // The toolkit makes sure the folder is the user's own and private (mode 0700).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name);
    // Held only while this start looks for a running copy and takes the channel, so two starts at
    // once cannot both replace a crashed program's socket. The toolkit's lock file knows a holder
    // that is gone by its process id.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(kExchangeLimitMs);

    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kExchangeLimitMs))
        return {nullptr, handOver(socket, arguments)};
    // Nobody answers: no socket, or one that a crashed program left.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return {};
    return {std::make_unique<LocalChannel>(std::move(server), std::move(arrived))};
}

}
