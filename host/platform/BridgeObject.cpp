#include "platform/BridgeObject.h"

#include "app/SecureWipe.h"
#include "bridge/AppOrigin.h"
#include "bridge/ArgumentText.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

namespace tovik::platform {

namespace {

std::string originOf(const QUrl& url)
{
    return bridge::documentOrigin(url.toString(QUrl::FullyEncoded).toStdString());
}

// Overwrites the text's buffer when this is its only holder; writing to a shared one would
// copy it first and leave the original behind.
bool wipeIfAlone(QString& text)
{
    if (!text.isEmpty() && !text.isDetached())
        return false;
    tovik::secureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    return true;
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
    sweep_.setInterval(100);
    connect(&sweep_, &QTimer::timeout, this, [this] {
        wipeWhenAlone({});
        if (lingering_.empty())
            sweep_.stop();
    });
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
    // The arguments may hold the refresh token. Converted without an intermediate buffer and
    // without replacing anything; the dispatcher wipes the copy.
    bridge::Call call{command.toStdString(),
        bridge::callTextFromUtf16(reinterpret_cast<const char16_t*>(argumentsJson.utf16()), static_cast<std::size_t>(argumentsJson.size())),
        callKey.toStdString(), windowLabel_.toStdString(), page_ ? originOf(page_->url()) : "null"};
    // The web channel made this text for the call alone (decoded from its JSON message) and frees
    // it unwiped once the call returns; nothing else reads it afterwards, so it is wiped here while
    // it has no other holder.
    wipeIfAlone(const_cast<QString&>(argumentsJson));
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
                self->wipeWhenAlone(std::move(answer));
            }
            tovik::secureWipe(text);
        });
    });
    dispatcher_.dispatch(call, responder);
}

void BridgeObject::wipeWhenAlone(QString answer)
{
    if (!wipeIfAlone(answer))
        lingering_.push_back(std::move(answer));
    // A receiver of the signal may still hold the text; look again once it has let go.
    for (auto it = lingering_.begin(); it != lingering_.end();)
        it = wipeIfAlone(*it) ? lingering_.erase(it) : std::next(it);
    if (!lingering_.empty() && !sweep_.isActive())
        sweep_.start();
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
