#include "platform/AssetServer.h"

#include "app/AppIdentity.h"
#include "assets/AssetServing.h"
#include "assets/HttpExchange.h"

#include <QTcpSocket>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tovik::platform {

namespace {

// How long connections over the cap may wait for what they send to be read, and how far over the
// cap a burst may go meanwhile.
constexpr std::chrono::milliseconds kBurstSettle { 50 };
constexpr int kBurstFactor = 8;

}

AssetServer::AssetServer(assets::AssetTable table, ServingLimits limits, QObject* parent)
    : QObject(parent)
    , assets_(table)
    , limits_(limits)
{
    connect(&server_, &QTcpServer::newConnection, this, &AssetServer::accept);
    sweeper_.setInterval(std::max<std::chrono::milliseconds>(std::min(limits_.idleTimeout, limits_.headTimeout) / 4,
        std::chrono::milliseconds(10)));
    connect(&sweeper_, &QTimer::timeout, this, &AssetServer::sweep);
    trimmer_.setSingleShot(true);
    trimmer_.setInterval(kBurstSettle);
    connect(&trimmer_, &QTimer::timeout, this, [this] { closeDownTo(limits_.maxConnections); });
}

AssetServer::~AssetServer()
{
    // Open connections would report their end to a half-destroyed server; close them first.
    server_.close();
    const auto sockets = connections_.keys();
    connections_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

void AssetServer::listenOn(int descriptor)
{
    if (!server_.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        throw std::runtime_error("cannot serve the interface on loopback: " + server_.errorString().toStdString());
    }
}

qint64 AssetServer::queuedOutputBytes() const
{
    qint64 total = 0;
    for (auto it = connections_.keyBegin(); it != connections_.keyEnd(); ++it)
        total += (*it)->bytesToWrite();
    return total;
}

void AssetServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        Connection connection;
        connection.lastActivity.start();
        connections_.insert(socket, connection);
        // Qt stops reading from the system once this much is buffered, so a client that keeps
        // sending while its answers wait is held back by TCP rather than by our memory.
        socket->setReadBufferSize(limits_.maxHeadBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (const auto it = connections_.find(socket); it != connections_.end())
                it->lastActivity.restart();
            serve(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            socket->deleteLater();
        });
    }
    // Connections come in bursts, the web view's among a flood of others when the system is busy,
    // and nothing has been read from the new ones yet, so they would all look alike. Over the cap,
    // the choice of which to close waits a moment, while what each sent is read (and what is
    // complete answered); only a flood far beyond the cap is cut at once.
    closeDownTo(limits_.maxConnections * kBurstFactor);
    if (connections_.size() > limits_.maxConnections && !trimmer_.isActive())
        trimmer_.start();
    if (!sweeper_.isActive())
        sweeper_.start();
}

void AssetServer::closeDownTo(int count)
{
    while (connections_.size() > count)
        evictLongestIdle();
}

void AssetServer::evictLongestIdle()
{
    // First a connection already answered and closing, then one stuck in the middle of a request
    // head, then one whose client does not read its answers, and only then the one idle for
    // longest: the web view's own connections are never in the first three groups, so a flood of
    // new connections cannot push them out.
    QTcpSocket* chosen = nullptr;
    int chosenRank = -1;
    qint64 chosenAge = -1;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const int rank = it->closing ? 3
            : !it->received.isEmpty() ? 2
            : it.key()->bytesToWrite() >= limits_.maxQueuedOutput ? 1
                                                                  : 0;
        const qint64 age = rank == 2 ? it->headStarted.elapsed() : it->lastActivity.elapsed();
        if (rank > chosenRank || (rank == chosenRank && age > chosenAge)) {
            chosen = it.key();
            chosenRank = rank;
            chosenAge = age;
        }
    }
    if (chosen) {
        connections_.remove(chosen);
        chosen->disconnect(this);
        chosen->abort();
        chosen->deleteLater();
    }
}

void AssetServer::sweep()
{
    const auto idleMs = limits_.idleTimeout.count();
    const auto headMs = limits_.headTimeout.count();
    QList<QTcpSocket*> expired;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const bool idle = it->lastActivity.elapsed() > idleMs;
        const bool slowHead = !it->received.isEmpty() && it->headStarted.elapsed() > headMs;
        if (idle || slowHead)
            expired.push_back(it.key());
    }
    for (QTcpSocket* socket : expired) {
        connections_.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (connections_.isEmpty())
        sweeper_.stop();
}

void AssetServer::serve(QTcpSocket* socket)
{
    const auto found = connections_.find(socket);
    if (found == connections_.end() || found->closing)
        return;
    auto& connection = *found;
    while (socket->bytesToWrite() < limits_.maxQueuedOutput) {
        const auto room = limits_.maxHeadBytes - connection.received.size();
        if (room > 0) {
            const auto bytes = socket->read(room);
            if (!bytes.isEmpty()) {
                if (connection.received.isEmpty())
                    connection.headStarted.start();
                connection.received += bytes;
                connection.lastActivity.restart();
            }
        }
        const auto& received = connection.received;
        const auto framing = assets::frameRequestHead(std::string_view(received.constData(), received.size()),
            static_cast<std::size_t>(limits_.maxHeadBytes));
        if (framing.status == assets::HeadFraming::Incomplete)
            return;
        if (framing.status == assets::HeadFraming::TooLarge)
            return answer(socket, connection, assets::refusalBytes(431, "request head too large"), false);

        const auto head = assets::parseRequestHead(std::string_view(received.constData(), framing.length));
        connection.received.remove(0, static_cast<qsizetype>(framing.length));
        if (!connection.received.isEmpty())
            connection.headStarted.start();
        if (!head)
            return answer(socket, connection, assets::refusalBytes(400, "malformed request"), false);
        if (!assets::isAppHost(head->host, app::kAppHost))
            return answer(socket, connection, assets::refusalBytes(421, "unknown host"), false);
        if (head->method != "GET" && head->method != "HEAD")
            return answer(socket, connection, assets::refusalBytes(405, "only GET and HEAD"), false);
        // What follows a body would be read as the next request; there is nothing to send one for.
        if (head->hasBody)
            return answer(socket, connection, assets::refusalBytes(400, "requests with a body are not accepted"), false);
        if (const auto tag = assets_.entityTagFor(head->target); assets::namesEntityTag(head->ifNoneMatch, tag)) {
            answer(socket, connection, assets::notModifiedBytes(tag, app::kAppOrigin, head->keepAlive), head->keepAlive);
        } else {
            const auto response = assets_.serve(head->target);
            answer(socket, connection, assets::assetResponseBytes(*response, app::kAppOrigin, head->method == "GET", head->keepAlive),
                head->keepAlive);
        }
        if (!head->keepAlive)
            return;
    }
}

void AssetServer::answer(QTcpSocket* socket, Connection& connection, const std::string& bytes, bool keepAlive)
{
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!keepAlive) {
        connection.closing = true;
        connection.received.clear();
        socket->disconnectFromHost();
    }
}

}
