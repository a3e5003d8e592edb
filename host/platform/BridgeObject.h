#pragma once

#include "bridge/ChannelRelay.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceTable.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <list>

class QWebEnginePage;

namespace tovik::platform {

// The object the page reaches through QWebChannel. Calls come in through invoke; every answer goes
// back through settled, tagged with the page's call id. Channel messages go out through
// channelMessage and channelEnd in index order.
//
// Calls and answers may hold the refresh token. Every text this program makes of them (the
// argument text, its UTF-8 form, the parsed values, the answer) is wiped once used. Out of reach,
// and left to be overwritten when their memory is reused: the web channel's JSON messages (the
// incoming one it decodes the arguments from, the outgoing one it encodes an answer into, each
// also as a JSON text) and the engine's IPC buffers that carry them between this process and the
// page's, none of which Qt lets a program see or wipe.
class BridgeObject : public QObject {
    Q_OBJECT
public:
    BridgeObject(bridge::CommandDispatcher& dispatcher, bridge::ResourceTable& resources, QString windowLabel,
        QObject* parent = nullptr);

    void attach(QWebEnginePage* page);

    // Safe from any thread: background work posts its channel messages here.
    void postChannelMessage(quint32 channel, quint32 index, QString payloadJson);
    void postChannelEnd(quint32 channel, quint32 endIndex);

public slots:
    void invoke(int id, const QString& command, const QString& argumentsJson, const QString& callKey);

signals:
    void settled(int id, bool ok, const QString& text);
    void channelMessage(quint32 channel, quint32 index, const QString& payloadJson);
    void channelEnd(quint32 channel, quint32 endIndex);

private:
    void pageReloading();
    void wipeWhenAlone(QString answer);

    bridge::CommandDispatcher& dispatcher_;
    bridge::ResourceTable& resources_;
    bridge::ChannelRelay relay_;
    QString windowLabel_;
    QWebEnginePage* page_ = nullptr;
    // Answers for calls of an earlier document must not reach the next one, whose call ids restart.
    quint64 pageGeneration_ = 0;
    // Answers (which may hold the refresh token) still shared with a receiver of `settled`; each
    // is wiped as soon as this object holds the last reference.
    std::list<QString> lingering_;
    QTimer sweep_;
};

}
