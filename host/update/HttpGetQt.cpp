#include "update/HttpGet.h"

#include "update/AllowedAddress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <variant>

namespace tovik::update {

namespace {

using BlockReceiver = std::function<bool(const HttpHead&, std::span<const std::uint8_t>)>;

constexpr int kMaximumRedirects = 10;
constexpr const char* kClosing = "the program is closing";
// What Qt may hold of an answer that has not been handed over yet.
constexpr qint64 kReadBuffer = 256 * 1024;

bool isAllowedUrl(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && isAllowedAddress(url.toString(QUrl::FullyEncoded).toStdString());
}

std::string millisecondsText(std::chrono::milliseconds limit)
{
    return std::to_string(limit.count()) + " ms";
}

std::optional<std::uint64_t> contentLength(const QNetworkReply& reply)
{
    if (!reply.hasRawHeader("Content-Length"))
        return std::nullopt;
    const QByteArray value = reply.rawHeader("Content-Length").trimmed();
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.constData(), value.constData() + value.size(), length);
    if (value.isEmpty() || error != std::errc{} || end != value.constData() + value.size())
        return std::nullopt;
    return length;
}

HttpHead headOf(const QNetworkReply& reply)
{
    return {reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), contentLength(reply)};
}

// Qt reports a complete answer of status 400 and above as an error as well; it is an answer all
// the same, and the caller decides on its status.
bool isAnswerStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError &&
               error != QNetworkReply::ContentReSendError) ||
        error == QNetworkReply::ProtocolInvalidOperationError ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// The proxy named by URL (http when it names no scheme, or socks5), or none: the environment's proxy
// variables are not this program's settings.
std::variant<QNetworkProxy, std::string> proxyFor(const std::optional<std::string>& given)
{
    if (!given || given->empty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const std::string text = given->find("://") == std::string::npos ? "http://" + *given : *given;
    const QUrl url(QString::fromStdString(text));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return "the proxy " + *given + " is not a URL";
    QNetworkProxy::ProxyType type;
    if (scheme == QLatin1String("http"))
        type = QNetworkProxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    else
        return "the proxy " + *given + " is neither http nor socks5";
    return QNetworkProxy(type, url.host(), static_cast<quint16>(url.port(1080)), url.userName(), url.password());
}

// A time limit in the range a timer takes; none for zero, as "no limit".
std::optional<std::chrono::milliseconds> timerLimit(std::optional<std::chrono::milliseconds> limit)
{
    if (!limit || limit->count() <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(std::min<std::chrono::milliseconds::rep>(limit->count(), std::numeric_limits<int>::max()));
}

bool isFollowedRedirect(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && reply.hasRawHeader("Location");
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower() && portOf(a) == portOf(b);
}

bool isCredentialHeader(const QByteArray& name)
{
    return name.compare("Authorization", Qt::CaseInsensitive) == 0 || name.compare("Cookie", Qt::CaseInsensitive) == 0;
}

// One GET and the redirects it leads to, on the calling thread's own event loop. Redirects are
// followed here rather than by Qt, so that each target is looked at first and every hop is a
// plain request of its own.
class Transfer {
public:
    Transfer(const HttpRequest& request, const BlockReceiver& onBlock, const QNetworkProxy& proxy)
        : m_request(request), m_onBlock(onBlock)
    {
        m_manager.setProxy(proxy);
    }

    // From any thread: the transfer is stopped on its own thread, once its event loop looks.
    void abortFromAnyThread(std::string reason)
    {
        QMetaObject::invokeMethod(&m_loop, [this, reason = std::move(reason)] { stop(reason); }, Qt::QueuedConnection);
    }

    HttpOutcome run(const QUrl& url)
    {
        m_first = url;
        send(url, true);
        if (const auto within = timerLimit(m_request.timeout)) {
            m_limit.setSingleShot(true);
            QObject::connect(&m_limit, &QTimer::timeout, &m_loop,
                [this, within] { stop("the transfer took longer than " + millisecondsText(*within)); });
            m_limit.start(*within);
        }
        if (const auto quiet = timerLimit(m_request.idleTimeout)) {
            m_idle.setSingleShot(true);
            QObject::connect(&m_idle, &QTimer::timeout, &m_loop,
                [this, quiet] { stop("the server sent nothing for " + millisecondsText(*quiet)); });
            m_idle.start(*quiet);
        }
        if (!m_done)
            m_loop.exec();

        HttpOutcome outcome{m_headKnown ? m_head : headOf(*m_reply), std::nullopt};
        if (m_stopped)
            outcome.transportError = *m_stopped;
        else if (m_reply->error() != QNetworkReply::NoError && !(outcome.head.status >= 400 && isAnswerStatusError(m_reply->error())))
            outcome.transportError = m_reply->errorString().toStdString();
        return outcome;
    }

private:
    void send(const QUrl& url, bool toFirstOrigin)
    {
        QNetworkRequest message(url);
        message.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Left to itself Qt asks for a compressed answer and hands over the body decompressed,
        // which then no longer matches its Content-Length.
        if (!hasHeader(m_request.headers, "Accept-Encoding"))
            message.setRawHeader("Accept-Encoding", "identity");
        for (const auto& [name, value] : m_request.headers) {
            const QByteArray field = QByteArray::fromStdString(name);
            // Credentials meant for the first server are not handed to another one.
            if (toFirstOrigin || !isCredentialHeader(field))
                message.setRawHeader(field, QByteArray::fromStdString(value));
        }
        m_reply = m_manager.get(message);
        m_reply->setReadBufferSize(kReadBuffer);
        m_hopBytes = 0;
        heardFromServer();
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] {
            heardFromServer();
            refuseAnnouncedLength();
        });
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { deliver(); });
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { finish(); });
    }

    // Restarts the wait for the server's next byte.
    void heardFromServer()
    {
        if (m_idle.isActive())
            m_idle.start();
    }

    std::string tooLong() const
    {
        return "the answer is longer than the " + std::to_string(*m_request.maxBodyBytes) + " bytes allowed";
    }

    void refuseAnnouncedLength()
    {
        const auto length = contentLength(*m_reply);
        if (m_request.maxBodyBytes && length && *length > *m_request.maxBodyBytes && !isFollowedRedirect(*m_reply))
            stop(tooLong());
    }

    void deliver()
    {
        heardFromServer();
        while (!m_stopped && m_reply->bytesAvailable() > 0) {
            const QByteArray block = m_reply->readAll();
            if (block.isEmpty())
                break;
            m_hopBytes += static_cast<std::uint64_t>(block.size());
            if (m_request.maxBodyBytes && m_hopBytes > *m_request.maxBodyBytes) {
                stop(tooLong());
                break;
            }
            // The body of a redirect that is followed is not the answer's.
            if (isFollowedRedirect(*m_reply))
                continue;
            if (!m_headKnown) {
                m_head = headOf(*m_reply);
                m_headKnown = true;
            }
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(block.constData()), static_cast<std::size_t>(block.size()));
            if (!m_onBlock(m_head, bytes))
                stop("the transfer was stopped by its receiver");
        }
    }

    void finish()
    {
        deliver();
        if (!m_stopped && m_reply->error() == QNetworkReply::NoError && isFollowedRedirect(*m_reply)) {
            const QUrl next = m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
            if (!isAllowedUrl(next))
                stop("the redirect to " + next.toString().toStdString() + " was refused: only https, or http to a loopback address, is followed");
            else if (++m_redirects > kMaximumRedirects)
                stop("more than " + std::to_string(kMaximumRedirects) + " redirects");
            else
                return send(next, sameOrigin(next, m_first));
        }
        m_done = true;
        m_loop.quit();
    }

    void stop(std::string reason)
    {
        // A transfer that has ended keeps its outcome, whatever is asked of it after.
        if (m_stopped || m_done)
            return;
        m_stopped = std::move(reason);
        if (m_reply->isFinished()) {
            m_done = true;
            m_loop.quit();
        } else {
            // Queued: the reply is not pulled down inside one of its own signals; its end ends the loop.
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    }

    const HttpRequest& m_request;
    const BlockReceiver& m_onBlock;
    QNetworkAccessManager m_manager;
    QEventLoop m_loop;
    QTimer m_limit;
    QTimer m_idle;
    QUrl m_first;
    QNetworkReply* m_reply = nullptr;
    int m_redirects = 0;
    std::uint64_t m_hopBytes = 0;
    bool m_done = false;
    bool m_headKnown = false;
    HttpHead m_head;
    std::optional<std::string> m_stopped;
};

// The transfers in flight, so that the program's end can stop them. A transfer leaves before it
// is destroyed, so every one reached here is alive while it is asked to stop; a stop that reaches
// its event loop too late is dropped with the loop.
class LiveTransfers {
public:
    // False once the program is closing: the transfer is not to start.
    bool enter(Transfer& transfer)
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return false;
        m_transfers.insert(&transfer);
        return true;
    }

    void leave(Transfer& transfer)
    {
        std::lock_guard lock(m_mutex);
        m_transfers.erase(&transfer);
    }

    void abortAll()
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (Transfer* transfer : m_transfers)
            transfer->abortFromAnyThread(kClosing);
    }

private:
    std::mutex m_mutex;
    std::unordered_set<Transfer*> m_transfers;
    bool m_closing = false;
};

LiveTransfers& liveTransfers()
{
    static LiveTransfers transfers;
    return transfers;
}

}

HttpOutcome httpGet(const HttpRequest& request, const BlockReceiver& onBlock)
{
    const auto failure = [&request](const std::string& reason) { return "request to " + request.url + " failed: " + reason; };
    // Qt runs no event loop before the program's application object exists: the call would hang.
    if (!QCoreApplication::instance())
        return {{}, failure("the program's application object does not exist yet")};
    const QUrl url(QString::fromStdString(request.url));
    if (!isAllowedUrl(url))
        return {{}, failure("only https, or http to a loopback address, is fetched")};
    const auto proxy = proxyFor(request.proxy);
    if (const auto* problem = std::get_if<std::string>(&proxy))
        return {{}, failure(*problem)};

    HttpOutcome outcome;
    {
        // A manager and an event loop of this call's own: the callers are plain threads, each
        // waiting for its one transfer.
        Transfer transfer(request, onBlock, std::get<QNetworkProxy>(proxy));
        if (!liveTransfers().enter(transfer))
            return {{}, failure(kClosing)};
        outcome = transfer.run(url);
        liveTransfers().leave(transfer);
    }
    // What Qt handed over for deleting later goes now: the calling thread may end without running
    // an event loop again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (outcome.transportError)
        outcome.transportError = failure(*outcome.transportError);
    return outcome;
}

void abortHttpTransfers()
{
    liveTransfers().abortAll();
}

}
