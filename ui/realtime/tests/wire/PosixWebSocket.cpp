/*
 * Speaks the client side of WebSocket over a plain TCP socket, so that native tests can talk to a
 * real server. start() connects and sends the HTTP upgrade request; after that the loop calls
 * onReadable(), which collects bytes, waits for the 101 answer and lets parseFrames() cut out
 * whole frames for the handlers. An ending from the other side or a failed connection goes through
 * ended(), while close() by the owner reports nothing. The loop is held by reference and must
 * outlive the socket.
 */
#include "realtime/tests/wire/PosixWebSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace tovik::wire {

namespace {

// Turns each three bytes into four characters and pads a short last group with "=". The 16-byte
// key makes five full groups and one single byte, so 24 characters ending in "==".
std::string base64(const unsigned char* data, std::size_t size)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned value = data[i] << 16;
        if (i + 1 < size)
            value |= data[i + 1] << 8;
        if (i + 2 < size)
            value |= data[i + 2];
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += i + 1 < size ? alphabet[(value >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[value & 63] : '=';
    }
    return out;
}

std::mt19937& generator()
{
    static std::mt19937 engine(std::random_device {}());
    return engine;
}

class PosixWebSocket final : public WebSocketConnection {
public:
    PosixWebSocket(PosixLoop& loop, WebSocketHandlers handlers) : m_loop(loop), m_handlers(std::move(handlers)) { }
    ~PosixWebSocket() override
    {
        // The timer's callback holds `this`, so it must not outlive the object; shut() removes the
        // read callback for the same reason.
        m_loop.clearTimeout(m_failureTimer);
        shut();
    }

    void start(const std::string& url)
    {
        // ws://host:port/path?query
        std::string rest = url.substr(url.find("//") + 2);
        std::string hostPort = rest.substr(0, rest.find('/'));
        std::string target = rest.substr(hostPort.size());
        auto colon = hostPort.rfind(':');
        std::string host = hostPort.substr(0, colon);
        int port = colon == std::string::npos ? 80 : std::stoi(hostPort.substr(colon + 1));

        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        // inet_pton takes numeric IPv4 addresses only, so localhost is mapped by hand and any
        // other name ends as a failed connection.
        if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) != 1
            || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // Like a browser: the failure arrives as a close event, never from inside open().
            shut();
            m_failureTimer = m_loop.setTimeout(0, [this] { ended(1006); });
            return;
        }
        unsigned char key[16];
        for (auto& byte : key)
            byte = static_cast<unsigned char>(generator()());
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostPort
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + base64(key, 16)
            + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        writeAll(request);
        m_loop.watch(m_fd, [this] { onReadable(); });
    }

    void send(const std::string& text) override
    {
        // Text sent before the upgrade is finished is dropped, not queued.
        if (m_fd >= 0 && m_upgraded)
            writeAll(frame(0x1, text));
    }

    void close() override
    {
        // The two bytes are 1000, normal closure, in network byte order. The server's answer is
        // not awaited, and clearing the handlers keeps onClose from firing for a close the owner
        // asked for.
        if (m_fd >= 0 && m_upgraded)
            writeAll(frame(0x8, std::string("\x03\xE8", 2)));
        shut();
        m_handlers = {};
    }

private:
    // Builds one unfragmented frame. The high bit of the first byte marks it as final, and that of
    // the second marks it as masked, which the protocol demands of clients.
    std::string frame(int opcode, const std::string& payload)
    {
        std::string out;
        out += static_cast<char>(0x80 | opcode);
        std::size_t size = payload.size();
        // Sizes below 126 fit in the second byte. A 200-byte payload writes 126 and then 00 C8;
        // from 65536 bytes on, 127 and eight bytes are written, highest first.
        if (size < 126) {
            out += static_cast<char>(0x80 | size);
        } else if (size < 65536) {
            out += static_cast<char>(0x80 | 126);
            out += static_cast<char>(size >> 8);
            out += static_cast<char>(size & 0xFF);
        } else {
            out += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                out += static_cast<char>((static_cast<std::uint64_t>(size) >> shift) & 0xFF);
        }
        unsigned char mask[4];
        for (auto& byte : mask)
            byte = static_cast<unsigned char>(generator()());
        out.append(reinterpret_cast<char*>(mask), 4);
        for (std::size_t i = 0; i < size; ++i)
            out += static_cast<char>(payload[i] ^ mask[i % 4]);
        return out;
    }

    void writeAll(const std::string& data)
    {
        std::size_t done = 0;
        while (m_fd >= 0 && done < data.size()) {
            // send() may take only part of the data, so the loop goes on from `done`. MSG_NOSIGNAL
            // turns a connection closed by the peer into an error return instead of a SIGPIPE that
            // would end the test process.
            auto n = ::send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    void onReadable()
    {
        char chunk[65536];
        auto n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // Zero means the peer closed the stream and a negative value is an error; neither brought
        // a close frame, hence 1006.
        if (n <= 0) {
            shut();
            ended(1006);
            return;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        if (!m_upgraded) {
            // The answer's headers may arrive in pieces, so nothing is judged before the blank
            // line.
            auto end = m_buffer.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            bool switched = m_buffer.rfind("HTTP/1.1 101", 0) == 0;
            // Bytes after the headers may already be the first frames; they stay in the buffer and
            // are parsed in this same call.
            m_buffer.erase(0, end + 4);
            if (!switched) {
                shut();
                ended(1006);
                return;
            }
            m_upgraded = true;
            if (m_handlers.onOpen)
                m_handlers.onOpen();
        }
        parseFrames();
    }

    void parseFrames()
    {
        // A message handler may call close(), which sets m_fd to -1; the check then stops the
        // frames still buffered from being handled.
        while (m_fd >= 0 && m_buffer.size() >= 2) {
            auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_buffer[i]); };
            bool fin = byte(0) & 0x80;
            int opcode = byte(0) & 0x0F;
            std::uint64_t size = byte(1) & 0x7F;
            std::size_t header = 2;
            if (size == 126) {
                if (m_buffer.size() < 4)
                    return;
                size = (byte(2) << 8) | byte(3);
                header = 4;
            } else if (size == 127) {
                if (m_buffer.size() < 10)
                    return;
                size = 0;
                for (int i = 0; i < 8; ++i)
                    size = (size << 8) | byte(2 + i);
                header = 10;
            }
            // An incomplete frame stays in the buffer untouched, and its header is read again when
            // more bytes come.
            if (m_buffer.size() < header + size)
                return;
            std::string payload = m_buffer.substr(header, size);
            m_buffer.erase(0, header + size);
            switch (opcode) {
            case 0x0: // continuation
            case 0x1: // text
                // Fragments gather in m_message until the final one. With "ab" not final and then
                // "cd" final, the handler gets "abcd" once.
                m_message += payload;
                if (fin) {
                    std::string message = std::move(m_message);
                    m_message.clear();
                    if (m_handlers.onMessage)
                        m_handlers.onMessage(message);
                }
                break;
            case 0x8: { // close: answer and report
                // The code is sent high byte first, so 03 E8 gives 1000; 1005 stands for a close
                // frame without a code.
                int code = payload.size() >= 2 ? (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]) : 1005;
                // Only the code is echoed, without the reason text.
                writeAll(frame(0x8, payload.substr(0, 2)));
                shut();
                ended(code);
                return;
            }
            case 0x9: // ping
                writeAll(frame(0xA, payload));
                break;
            default:
                break;
            }
        }
    }

    void shut()
    {
        if (m_fd < 0)
            return;
        // The descriptor is unwatched before it is closed, because the system may give the same
        // number to the next socket.
        m_loop.unwatch(m_fd);
        ::close(m_fd);
        m_fd = -1;
    }

    void ended(int code)
    {
        // The handlers are emptied before the call, so an ending is reported at most once. Nothing
        // touches a member after onClose returns, and callers return at once, because onClose may
        // destroy this object.
        auto onClose = std::move(m_handlers.onClose);
        m_handlers = {};
        if (onClose)
            onClose(code, {});
    }

    PosixLoop& m_loop;
    WebSocketHandlers m_handlers;
    int m_fd { -1 };
    // Loop ids start at 1, so clearing 0 in the destructor does nothing.
    TimerId m_failureTimer { 0 };
    bool m_upgraded { false };
    std::string m_buffer;
    std::string m_message;
};

}

std::unique_ptr<WebSocketConnection> PosixWebSocketFactory::open(const std::string& url, WebSocketHandlers handlers)
{
    // Counts attempts, including those whose connection fails.
    ++opened;
    auto socket = std::make_unique<PosixWebSocket>(m_loop, std::move(handlers));
    socket->start(url);
    return socket;
}

}
