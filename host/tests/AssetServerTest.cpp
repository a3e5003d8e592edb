// The loopback asset server as a hostile local process meets it: pipelining without reading,
// idle and half-sent connections, oversized and malformed heads, bodies.
#include "AssetFixture.h"
#include "assets/EntityTag.h"
#include "platform/AssetServer.h"
#include "platform/LoopbackListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using tovik::platform::AssetServer;
using tovik::platform::ServingLimits;

namespace {

const std::string kBig(300 * 1024, 'w');

// Runs the event loop until the condition holds; false after the time limit.
bool spinUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Client {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;
    bool closed = false;
};

class Server : public ::testing::Test {
protected:
    Server()
    {
        server.listenOn(tovik::platform::LoopbackListener::open().release());
    }

    std::unique_ptr<Client> connectClient(bool reads = true)
    {
        auto client = std::make_unique<Client>();
        auto* raw = client.get();
        if (!reads)
            client->socket->setReadBufferSize(1);  // Qt then stops taking bytes from the system
        QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, [raw, reads] {
            if (reads)
                raw->received += raw->socket->readAll();
        });
        QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
        client->socket->connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(spinUntil([raw] { return raw->socket->state() == QAbstractSocket::ConnectedState; }));
        return client;
    }

    // One request on a new connection; what came back once the server closed it.
    QByteArray exchange(const QByteArray& request)
    {
        auto client = connectClient();
        client->socket->write(request);
        EXPECT_TRUE(spinUntil([&] { return client->closed; })) << request.left(80).toStdString();
        return client->received;
    }

    QByteArray page() { return exchange("GET / HTTP/1.1\r\nHost: tovik.localhost\r\nConnection: close\r\n\r\n"); }

    tovik::fixtures::AssetFixture table{{{"/index.html", "<!doctype html><title>Tovik</title>"},
        {"/assets/tovik.wasm", kBig}, {"/notes.txt", "plain"}}};
    ServingLimits limits{16 * 1024, 64 * 1024, 4, 600ms, 600ms};
    AssetServer server{table.table(), limits};
};

}

TEST_F(Server, ACopyTheClientHoldsIsRevalidatedWithoutItsBytes)
{
    const auto first = exchange("GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\nConnection: close\r\n\r\n");
    const auto tagAt = first.indexOf("ETag: ");
    ASSERT_GE(tagAt, 0) << first.left(300).toStdString();
    const auto tag = first.mid(tagAt + 6, first.indexOf("\r\n", tagAt) - tagAt - 6);

    const auto again = exchange("GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\nIf-None-Match: " + tag +
        "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(again.startsWith("HTTP/1.1 304 Not Modified\r\n")) << again.left(200).toStdString();
    EXPECT_TRUE(again.endsWith("\r\n\r\n"));
    EXPECT_LT(again.size(), 400);

    // Another file's tag gets the whole answer.
    const auto other = exchange("GET /notes.txt HTTP/1.1\r\nHost: tovik.localhost\r\nIf-None-Match: " + tag +
        "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(other.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(other.endsWith("plain"));
}

TEST_F(Server, AClientThatPipelinesAndNeverReadsHoldsAboutOneAnswer)
{
    auto greedy = connectClient(false);
    QByteArray burst;
    for (int i = 0; i < 2000; ++i)
        burst += "GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n";
    greedy->socket->write(burst);
    ASSERT_TRUE(spinUntil([&] { return server.queuedOutputBytes() > 0; }));
    // The page is still served meanwhile, and the greedy client has made the server hold no more
    // than the bound plus one answer (2,000 answers would be 600 MB).
    EXPECT_TRUE(page().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_LE(server.queuedOutputBytes(), limits.maxQueuedOutput + static_cast<qint64>(kBig.size()) + 1024);
    // It never reads, so it goes idle and is closed (it would only notice by reading).
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(Server, PipelinedRequestsOfAReadingClientAreAllAnswered)
{
    auto client = connectClient();
    QByteArray burst;
    for (int i = 0; i < 20; ++i)
        burst += "GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n";
    burst += "HEAD /notes.txt HTTP/1.1\r\nHost: tovik.localhost\r\nConnection: close\r\n\r\n";
    client->socket->write(burst);
    ASSERT_TRUE(spinUntil([&] { return client->closed; }));
    EXPECT_EQ(client->received.count("HTTP/1.1 200 OK\r\n"), 21);
    EXPECT_EQ(client->received.size(), client->received.lastIndexOf("\r\n\r\n") + 4);  // HEAD: no body
    // Unknown kinds are bytes, never a page, and no answer is sniffed.
    const auto tag = tovik::assets::entityTagOf("plain");
    EXPECT_TRUE(client->received.endsWith(QByteArray("Content-Type: application/octet-stream\r\nContent-Length: 5\r\n"
                                                     "Cache-Control: no-cache\r\nETag: \"") + tag.c_str() + "\"\r\n"
                                          "Access-Control-Allow-Origin: http://tovik.localhost\r\n"
                                          "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"));
}

TEST_F(Server, IdleConnectionsAreCappedAndTimeOut)
{
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(connectClient());
    ASSERT_TRUE(spinUntil([&] { return std::count_if(idle.begin(), idle.end(), [](auto& c) { return c->closed; }) >= 6; }));
    EXPECT_LE(server.connectionCount(), limits.maxConnections);
    EXPECT_TRUE(page().startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(spinUntil([&] { return std::all_of(idle.begin(), idle.end(), [](auto& c) { return c->closed; }); }));
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(Server, HeadsOverTheLimitOrNeverEndingAreRefused)
{
    // 60 KB in one write: refused even though its blank line arrives with it.
    const QByteArray large = "GET / HTTP/1.1\r\nHost: tovik.localhost\r\nX-Pad: " + QByteArray(60000, 'a') + "\r\n\r\n";
    EXPECT_TRUE(exchange(large).startsWith("HTTP/1.1 431 "));
    // A head that keeps coming a byte at a time and never ends is cut off.
    auto slow = connectClient();
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] { slow->socket->write("a"); });
    slow->socket->write("GET / HTTP/1.1\r\nHost: tovik.localhost\r\nX-Slow: ");
    drip.start(20);
    EXPECT_TRUE(spinUntil([&] { return slow->closed; }));
    drip.stop();
    EXPECT_FALSE(slow->received.contains("200 OK"));
}

TEST_F(Server, MalformedRequestsAreRefusedAndThePageStillServed)
{
    struct Case {
        QByteArray request;
        const char* status;
    };
    const Case cases[] = {
        {"GET /a b c HTTP/1.9garbage\r\nHost: tovik.localhost\r\n\r\n", "400"},
        {"GET / HTTP/1.9\r\nHost: tovik.localhost\r\n\r\n", "400"},
        {"GET  / HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nHost: tovik.localhost\r\n Folded: x\r\n\r\n", "400"},
        {"G\x01T / HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n", "400"},
        // The body would otherwise be read as a second request.
        {"GET / HTTP/1.1\r\nHost: tovik.localhost\r\nContent-Length: 42\r\n\r\nGET /notes.txt HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nHost: tovik.localhost\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "400"},
        {"POST / HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n", "405"},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "421"},
        {"GET / HTTP/1.1\r\nHost: tovik.localhost\r\nHost: evil.example\r\n\r\n", "400"},
    };
    for (const auto& c : cases) {
        const auto answer = exchange(c.request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + QByteArray(c.status) + " ")) << c.request.toStdString() << "\n→ " << answer.toStdString();
        EXPECT_EQ(answer.count("HTTP/1.1 "), 1) << c.request.toStdString();
        EXPECT_TRUE(answer.contains("X-Content-Type-Options: nosniff\r\n"));
    }
    // Half-sent requests left open count against the cap, never against the page.
    std::vector<std::unique_ptr<Client>> partial;
    for (int i = 0; i < 20; ++i) {
        partial.push_back(connectClient());
        partial.back()->socket->write("GET / HTTP/1.1\r\nHo");
    }
    EXPECT_TRUE(page().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(Server, APageRequestInTheMiddleOfABurstOfConnectionsIsAnswered)
{
    // Plain sockets: the system completes these connections while the server is not looking, so it
    // meets them all at once, the page's request among them.
    auto open = [this](const QByteArray& bytes) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0), bytes.size());
        return fd;
    };
    const QByteArray hostile[] = {
        "GET / HTTP/1.1\r\nHost: tovik.localhost\r\nX-Never: ",
        QByteArray("GET /assets/tovik.wasm HTTP/1.1\r\nHost: tovik.localhost\r\n\r\n").repeated(20),
        "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n",
    };
    std::vector<int> burst;
    for (int i = 0; i < 12; ++i)
        burst.push_back(open(hostile[i % 3]));
    const int page = open("GET / HTTP/1.1\r\nHost: tovik.localhost\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 12; ++i)
        burst.push_back(open(hostile[i % 3]));

    QByteArray answer;
    const bool closed = spinUntil([&] {
        char buffer[4096];
        const auto n = ::recv(page, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            answer.append(buffer, static_cast<qsizetype>(n));
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.left(100).toStdString();
    EXPECT_TRUE(answer.endsWith("<title>Tovik</title>"));
    // A moment later the burst is back within the cap.
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() <= limits.maxConnections; }));
    ::close(page);
    for (const int fd : burst)
        ::close(fd);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
