#include "platform/BridgeObject.h"

#include "app/SecureWipe.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

namespace tovik::platform {

namespace {

std::string originOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return "null";
    auto origin = url.scheme() + "://" + url.host();
    if (url.port() != -1)
        origin += ":" + QString::number(url.port());
    return origin.toStdString();
}

void wipe(QString& text)
{
    if (!text.isEmpty() && !text.isDetached())
        return;  // another holder shares the buffer; writing would copy it first
    tovik::secureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

}

BridgeObject::BridgeObject(bridge::CommandDispatcher& dispatcher, bridge::ResourceTable& resources, QString windowLabel,
    QObject* parent)
    : QObject(parent)
    , dispatcher_(dispatcher)
    , resources_(resources)
    , relay_([this](std::uint32_t channel, std::uint32_t index, const std::string& payload) {
          emit channelMessage(channel, index, QString::fromStdString(payload));
      },
          [this](std::uint32_t channel, std::uint32_t endIndex) { emit channelEnd(channel, endIndex); })
    , windowLabel_(std::move(windowLabel))
{
}

void BridgeObject::attach(QWebEnginePage* page)
{
    page_ = page;
    connect(page, &QWebEnginePage::loadStarted, this, &BridgeObject::pageReloading);
}

void BridgeObject::pageReloading()
{
    ++pageGeneration_;
    resources_.clear();
    relay_.clear();
}

void BridgeObject::invoke(int id, const QString& command, const QString& argumentsJson, const QString& callKey)
{
    bridge::Call call{command.toStdString(), argumentsJson.toStdString(), callKey.toStdString(),
        windowLabel_.toStdString(), page_ ? originOf(page_->url()) : "null"};
    QPointer<BridgeObject> self(this);
    const auto generation = pageGeneration_;
    bridge::Responder responder([self, id, generation](bool ok, std::string text) {
        if (!self) {
            tovik::secureWipe(text);
            return;
        }
        // Background work may settle later from another thread; answers always leave from here.
        QMetaObject::invokeMethod(self.data(), [self, id, generation, ok, text = std::move(text)]() mutable {
            if (self && self->pageGeneration_ == generation) {
                QString answer = QString::fromStdString(text);
                emit self->settled(id, ok, answer);
                wipe(answer);
            }
            tovik::secureWipe(text);
        });
    });
    dispatcher_.dispatch(call, responder);
}

void BridgeObject::postChannelMessage(quint32 channel, quint32 index, QString payloadJson)
{
    QMetaObject::invokeMethod(this, [this, channel, index, payloadJson] {
        relay_.message(channel, index, payloadJson.toStdString());
    });
}

void BridgeObject::postChannelEnd(quint32 channel, quint32 endIndex)
{
    QMetaObject::invokeMethod(this, [this, channel, endIndex] { relay_.end(channel, endIndex); });
}

}
