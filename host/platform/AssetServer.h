#pragma once

#include "assets/EmbeddedAsset.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace tovik::platform {

// Serves the embedded table to the web view on a loopback port. Chromium's host-resolver rule maps
// the app host to this port; requests naming any other host are refused.
class AssetServer : public QObject {
    Q_OBJECT
public:
    explicit AssetServer(assets::AssetTable table, QObject* parent = nullptr);
    ~AssetServer() override;
    // Listens on 127.0.0.1 at a port the system picks; throws when that fails.
    void listen();
    quint16 port() const { return server_.serverPort(); }

private:
    void accept();
    void read(QTcpSocket* socket);

    assets::AssetTable table_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

}
