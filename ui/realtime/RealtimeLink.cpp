#include "realtime/RealtimeLink.h"

#include "platform/Platform.h"
#include "realtime/ReleaseLater.h"

#include <algorithm>

namespace tovik {

namespace {
const std::string connectEvent = "connect"; // reserved on the wire, so no incoming event can have it
}

RealtimeLink::RealtimeLink(std::string address, std::optional<std::string> accessToken, TokenRenewal renewToken)
    : m_address(std::move(address))
    , m_renewToken(std::move(renewToken))
{
    m_auth = nlohmann::json::object();
    m_auth["token"] = accessToken ? nlohmann::json(*accessToken) : nlohmann::json(nullptr);
    m_offlineListener = platform().network.onOffline([this] { onOffline(); });
    startAttempt();
}

RealtimeLink::~RealtimeLink()
{
    *m_alive = false;
    m_stateHandler = {};
    closeForGood();
}

RealtimeLink::HandlerId RealtimeLink::on(const std::string& event, Handler handler)
{
    HandlerId id = m_nextHandlerId++;
    m_handlers.push_back(Entry { id, event, std::move(handler) });
    return id;
}

RealtimeLink::HandlerId RealtimeLink::onConnect(std::function<void()> handler)
{
    return on(connectEvent, [handler = std::move(handler)](const nlohmann::json&) { handler(); });
}

void RealtimeLink::off(HandlerId id)
{
    for (auto& entry : m_handlers) {
        if (entry.id == id) {
            entry.removed = true;
            m_handlersMarked = true;
        }
    }
    compactHandlers();
}

void RealtimeLink::offAll()
{
    for (auto& entry : m_handlers)
        entry.removed = true;
    m_handlersMarked = true;
    compactHandlers();
}

void RealtimeLink::compactHandlers()
{
    // A dispatch in progress walks the list by index; it is compacted once that is over.
    // Every dispatch ends here, so the walk is skipped when nothing was marked.
    if (m_dispatchDepth > 0 || !m_handlersMarked)
        return;
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(), [](const Entry& e) { return e.removed; }),
        m_handlers.end());
    m_handlersMarked = false;
}

void RealtimeLink::emit(const std::string& event, const nlohmann::json& payload)
{
    if (m_state == State::Closed)
        return;
    send(Outgoing { encodeEvent(event, payload, std::nullopt), std::nullopt });
}

void RealtimeLink::emitWithAck(const std::string& event, const nlohmann::json& payload, AckCallback callback)
{
    if (m_state == State::Closed)
        return;
    std::int64_t id = m_nextAckId++;
    m_acks.emplace(id, std::move(callback));
    send(Outgoing { encodeEvent(event, payload, id), id });
}

void RealtimeLink::send(Outgoing outgoing)
{
    if (m_state == State::Connected && !m_engine->heartbeatExpired()) {
        m_engine->send(outgoing.packet);
        return;
    }
    m_sendQueue.push_back(std::move(outgoing));
    // Connected on paper, but the heartbeat ran out while timers were held back: the packet waits
    // for the next session, and this one is declared dead now.
    if (m_state == State::Connected)
        m_engine->fail();
}

void RealtimeLink::disconnect()
{
    if (m_state == State::Closed)
        return;
    if (m_state == State::Connected)
        m_engine->send(encodeDisconnect());
    closeForGood();
}

void RealtimeLink::startAttempt()
{
    EngineConnection::Listener listener;
    listener.onOpen = [this](const EngineHandshake&) { onEngineOpen(); };
    listener.onMessage = [this](std::string_view text) { onEngineMessage(text); };
    listener.onEnd = [this](bool opened) { onEngineEnd(opened); };
    m_engine = std::make_shared<EngineConnection>(m_address, std::move(listener));
}

void RealtimeLink::onEngineOpen()
{
    m_backoff.reset();
    nlohmann::json auth = m_auth;
    m_restoring = m_recoveryId.has_value();
    if (m_recoveryId) {
        auth["pid"] = *m_recoveryId;
        if (m_lastOffset)
            auth["offset"] = *m_lastOffset;
    }
    m_engine->send(encodeConnect(auth));
}

void RealtimeLink::onEngineMessage(std::string_view text)
{
    // Taken out while in use, so that an event delivered from inside a handler is decoded into a
    // packet of its own; put back for the next one afterwards.
    // Before the answer to CONNECT an event is not the protocol's unless a session is being
    // restored: it is dropped unread, so that a service that never answers cannot make the link
    // decode and hold what it sends.
    if (m_state != State::Connected && !m_restoring && !text.empty() && text.front() == '2')
        return;
    SocketPacket packet = std::move(m_incoming);
    if (!decodeSocketPacket(text, packet)) {
        m_engine->fail();
        return;
    }
    onPacket(packet, text.size());
    m_incoming = std::move(packet);
}

void RealtimeLink::onPacket(SocketPacket& packet, std::size_t frameBytes)
{
    if (packet.nsp != "/")
        return;
    switch (packet.type) {
    case SocketPacketType::Connect:
        if (m_state != State::Connected)
            onAccepted(packet.data);
        break;
    case SocketPacketType::ConnectError:
        onRefused();
        break;
    case SocketPacketType::Disconnect:
        onServiceDisconnect();
        break;
    case SocketPacketType::Event:
        if (m_state == State::Connected)
            dispatch(packet.data);
        else
            onEarlyEvent(packet, frameBytes);
        break;
    case SocketPacketType::Ack:
        if (packet.id)
            onAck(*packet.id, packet.data);
        break;
    default:
        break;
    }
}

void RealtimeLink::onEarlyEvent(SocketPacket& packet, std::size_t frameBytes)
{
    if (!m_restoring)
        return;
    m_receiveBufferBytes += frameBytes;
    if (m_receiveBufferBytes > replayLimitBytes) {
        // More than a restoration should take: a fresh session instead, whose "connect" handlers
        // fetch what matters afresh.
        m_recoveryId.reset();
        m_lastOffset.reset();
        m_engine->fail();
        return;
    }
    m_receiveBuffer.push_back(std::move(packet.data));
}

void RealtimeLink::onServiceDisconnect()
{
    // The service ended the session (a restart, an administrator's kick). The protocol leaves
    // coming back to the application; a messenger that stayed away would miss everything. So it
    // comes back after the usual wait, with a fresh token (a kick may come with the old one
    // revoked); a refused renewal means the user is signed out, and the link stays closed.
    if (!m_renewToken) {
        closeForGood();
        return;
    }
    dropSessionState();
    // A session the service ended is not one it will restore.
    m_recoveryId.reset();
    m_lastOffset.reset();
    auto delay = m_backoff.nextDelay([] { return platform().random.next(); });
    m_reconnectTimer.start(delay, [this] { reconnectWithRenewedToken(); });
}

void RealtimeLink::reconnectWithRenewedToken()
{
    // One renewal per session: a refusal of the fresh token is final.
    m_renewedSinceSession = true;
    m_renewToken().then([this, alive = m_alive](const std::optional<std::string>& token) {
        if (!*alive || m_state == State::Closed)
            return;
        if (!token) {
            closeForGood();
            return;
        }
        m_auth["token"] = *token;
        startAttempt();
    });
}

void RealtimeLink::onAccepted(const nlohmann::json& answer)
{
    auto sid = answer.find("sid");
    if (sid == answer.end() || !sid->is_string()) {
        // Not a Socket.IO 5 server's answer.
        m_engine->fail();
        return;
    }
    auto pid = answer.find("pid");
    if (pid != answer.end() && pid->is_string())
        m_recoveryId = pid->get<std::string>();
    else
        m_recoveryId.reset();

    m_renewedSinceSession = false;
    auto buffered = std::move(m_receiveBuffer);
    m_receiveBuffer.clear();
    m_receiveBufferBytes = 0;
    setState(State::Connected);
    for (const auto& event : buffered) {
        if (m_state != State::Connected)
            return;
        dispatch(event);
    }
    if (m_state != State::Connected)
        return;
    auto queued = std::move(m_sendQueue);
    m_sendQueue.clear();
    for (const auto& outgoing : queued)
        m_engine->send(outgoing.packet);
    dispatch(nlohmann::json::array({ connectEvent }));
}

void RealtimeLink::onAck(std::int64_t id, const nlohmann::json& data)
{
    auto it = m_acks.find(id);
    if (it == m_acks.end())
        return;
    auto callback = std::move(it->second);
    m_acks.erase(it);
    static const nlohmann::json none;
    callback(data.empty() ? none : data[0]);
}

void RealtimeLink::dispatch(const nlohmann::json& eventArray)
{
    if (!eventArray[0].is_string())
        return;
    const auto& name = eventArray[0].get_ref<const std::string&>();
    // With recovery on, the service appends the event's offset as a last text argument.
    if (m_recoveryId && eventArray.size() >= 2 && eventArray.back().is_string()) {
        const auto& offset = eventArray.back().get_ref<const std::string&>();
        if (m_lastOffset)
            m_lastOffset->assign(offset); // in the room of the last one
        else
            m_lastOffset = offset;
    }
    static const nlohmann::json none;
    const nlohmann::json& payload = eventArray.size() >= 2 ? eventArray[1] : none;

    ++m_dispatchDepth;
    std::size_t count = m_handlers.size();
    for (std::size_t i = 0; i < count && m_state == State::Connected; ++i) {
        if (m_handlers[i].removed || m_handlers[i].event != name)
            continue;
        // Entries stay put while this runs: the deque only grows at the back, removal only marks.
        m_handlers[i].handler(payload);
    }
    --m_dispatchDepth;
    compactHandlers();
}

void RealtimeLink::onRefused()
{
    if (!m_renewToken || m_renewedSinceSession) {
        closeForGood();
        return;
    }
    // The token the link was opened with may simply have run out while the link was away: one
    // renewal, then a fresh transport with the new token. The queued emits wait for it.
    dropSessionState();
    reconnectWithRenewedToken();
}

void RealtimeLink::dropSessionState()
{
    retireEngine();
    // Events of a session that was never accepted are not ours; the service replays what counts.
    m_receiveBuffer.clear();
    m_receiveBufferBytes = 0;
    // Acknowledgements of packets that went out on the lost transport will never come.
    for (auto it = m_acks.begin(); it != m_acks.end();) {
        bool queued = std::any_of(m_sendQueue.begin(), m_sendQueue.end(),
            [&](const Outgoing& o) { return o.ackId == it->first; });
        it = queued ? std::next(it) : m_acks.erase(it);
    }
    setState(State::Reconnecting);
}

void RealtimeLink::onEngineEnd(bool opened)
{
    if (m_state == State::Closed) {
        retireEngine();
        return;
    }
    dropSessionState();
    if (opened)
        m_backoff.reset();
    auto delay = m_backoff.nextDelay([] { return platform().random.next(); });
    m_reconnectTimer.start(delay, [this] { startAttempt(); });
}

void RealtimeLink::onOffline()
{
    if (m_state != State::Closed && m_engine)
        m_engine->fail();
}

void RealtimeLink::closeForGood()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_reconnectTimer.stop();
    platform().network.removeListener(m_offlineListener);
    retireEngine();
    m_sendQueue.clear();
    m_receiveBuffer.clear();
    m_receiveBufferBytes = 0;
    m_acks.clear();
    if (m_stateHandler)
        m_stateHandler(m_state);
}

void RealtimeLink::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (m_stateHandler)
        m_stateHandler(state);
}

void RealtimeLink::retireEngine()
{
    if (!m_engine)
        return;
    m_engine->close();
    releaseLater(std::move(m_engine));
}

}
