#pragma once

#include "assets/AssetCache.h"
#include "assets/EmbeddedAsset.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace tovik::platform {

// What one local client may take from the asset server. Any local process can connect, so each
// connection is bounded in what it makes the program hold and how long it may sit idle, and the
// number of connections is capped so that the web view's own requests always get through.
struct ServingLimits {
    qsizetype maxHeadBytes = 16 * 1024;
    // No further request on a connection is read while this much of its answers is still unsent,
    // so a client that pipelines requests and never reads holds at most about one answer.
    qint64 maxQueuedOutput = 1024 * 1024;
    // Over the cap, connections are closed until it is met again: those already answered and
    // closing first, then half-sent request heads, then clients that do not read, then the
    // connections idle for longest.
    int maxConnections = 32;
    // Nothing received or sent for this long closes a connection.
    std::chrono::milliseconds idleTimeout{30000};
    // A request head must arrive whole within this time of its first byte.
    std::chrono::milliseconds headTimeout{10000};
};

// Serves the embedded table to the web view on a loopback port. Chromium's host-resolver rule maps
// the app host to this port; requests naming any other host are refused.
class AssetServer : public QObject {
    Q_OBJECT
public:
    explicit AssetServer(assets::AssetTable table, ServingLimits limits = {}, QObject* parent = nullptr);
    ~AssetServer() override;
    // Serves on a socket that already listens on 127.0.0.1 (LoopbackListener), taking it over;
    // throws when the toolkit refuses it.
    void listenOn(int descriptor);
    quint16 port() const { return server_.serverPort(); }

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    // Answer bytes accepted for sending and not yet handed to the system, over all connections.
    qint64 queuedOutputBytes() const;

private:
    struct Connection {
        QByteArray received;  // the start of the next request head
        QElapsedTimer lastActivity;
        QElapsedTimer headStarted;
        bool closing = false;
    };

    void accept();
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, Connection& connection, const std::string& bytes, bool keepAlive);
    void closeDownTo(int count);
    void evictLongestIdle();
    void sweep();

    assets::AssetCache assets_;
    ServingLimits limits_;
    QTcpServer server_;
    QHash<QTcpSocket*, Connection> connections_;
    QTimer sweeper_;
    QTimer trimmer_;
};

}
