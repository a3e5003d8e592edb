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
// arguments text the web channel hands to invoke, its UTF-8 form, the parsed values, the answer)
// is wiped once used. Out of reach, and left to be overwritten when their memory is reused: the
// web channel's own messages (the JSON text of each, and the decoded form of an incoming one,
// which holds the arguments text again as UTF-16), the copies it makes of an answer to encode it,
// and the engine's IPC buffers that carry them between this process and the page's. Qt lets a
// program neither see nor wipe any of them.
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
