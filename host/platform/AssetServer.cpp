#include "platform/AssetServer.h"

#include "app/AppIdentity.h"
#include "assets/AssetServing.h"
#include "assets/HttpExchange.h"

#include <QTcpSocket>

#include <stdexcept>

namespace tovik::platform {

namespace {

constexpr qsizetype kMaxHeadBytes = 16 * 1024;

}

AssetServer::AssetServer(assets::AssetTable table, QObject* parent) : QObject(parent), table_(table)
{
    connect(&server_, &QTcpServer::newConnection, this, &AssetServer::accept);
}

AssetServer::~AssetServer()
{
    // Open connections would report their end to a half-destroyed server; close them first.
    server_.close();
    const auto sockets = pending_.keys();
    pending_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

void AssetServer::listen()
{
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot serve the interface on loopback: " + server_.errorString().toStdString());
}

void AssetServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void AssetServer::read(QTcpSocket* socket)
{
    auto& buffer = pending_[socket];
    buffer += socket->readAll();
    for (;;) {
        const auto end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer.size() > kMaxHeadBytes) {
                socket->write(QByteArray::fromStdString(assets::refusalBytes(400, "request head too large")));
                socket->disconnectFromHost();
            }
            return;
        }
        const auto head = assets::parseRequestHead(std::string_view(buffer.constData(), end + 4));
        buffer.remove(0, end + 4);
        std::string answer;
        bool keepAlive = false;
        if (!head) {
            answer = assets::refusalBytes(400, "malformed request");
        } else if (!assets::isAppHost(head->host, app::kAppHost)) {
            answer = assets::refusalBytes(421, "unknown host");
        } else if (head->method != "GET" && head->method != "HEAD") {
            answer = assets::refusalBytes(405, "only GET and HEAD");
        } else {
            keepAlive = head->keepAlive;
            answer = assets::assetResponseBytes(assets::serveAsset(table_, head->target), app::kAppOrigin,
                head->method == "GET", keepAlive);
        }
        socket->write(answer.data(), static_cast<qint64>(answer.size()));
        if (!keepAlive) {
            socket->disconnectFromHost();
            return;
        }
    }
}

}
