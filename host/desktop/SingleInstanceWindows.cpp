/*
 * Keeps one running copy per user by means of a named pipe. A start first tries to connect as a
 * client and hand its arguments over; if no pipe exists, it creates one and serves it from a
 * thread of its own. Both sides move bytes through the same overlapped transfer helper, which
 * bounds each wait, and the server's waits also end when the channel is being destroyed.
 */
#include "desktop/SingleInstance.h"

#include "desktop/HandOver.h"
#include "update/WideText.h"

#include <windows.h>
#include <sddl.h>

#include <thread>

namespace tovik::desktop {

namespace {

// How long either side waits for the other before giving up on one exchange.
constexpr DWORD kExchangeLimitMs = 5000;

// The pipe's name: per user, as pipe names are shared by every session of the machine.
std::optional<std::wstring> pipeName(const std::string& name)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    std::optional<std::wstring> result;
    DWORD size = 0;
    // The first call only asks for the needed size; the second fills the buffer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    LPWSTR sid = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        result = L"\\\\.\\pipe\\" + update::wide(name) + L"-" + sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return result;
}

// One overlapped read or write of exactly `size` bytes, abandoned when `stop` is set or the limit
// passes.
bool transfer(HANDLE pipe, bool write, void* data, DWORD size, HANDLE stop, DWORD limitMs)
{
    auto* bytes = static_cast<char*>(data);
    // A pipe may move fewer bytes than asked, so the loop goes on from where the last pass ended.
    while (size > 0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD done = 0;
        const BOOL started = write ? WriteFile(pipe, bytes, size, nullptr, &overlapped) : ReadFile(pipe, bytes, size, nullptr, &overlapped);
        bool ok = started || GetLastError() == ERROR_IO_PENDING;
        if (ok && !started) {
            const HANDLE events[2] = {overlapped.hEvent, stop};
            // Without a stop event only the transfer is waited for. If both events are set, the
            // lower index wins, so a finished transfer still counts.
            const DWORD waited = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, limitMs);
            if (waited != WAIT_OBJECT_0) {
                CancelIo(pipe);
                // Waits until the cancelled operation has really ended, because the system may use
                // the OVERLAPPED structure and the buffer until then.
                GetOverlappedResult(pipe, &overlapped, &done, TRUE);
                ok = false;
            }
        }
        // A pass that moved nothing counts as failure, or the loop could spin forever.
        ok = ok && GetOverlappedResult(pipe, &overlapped, &done, TRUE) && done > 0;
        CloseHandle(overlapped.hEvent);
        if (!ok)
            return false;
        bytes += done;
        size -= done;
    }
    return true;
}

bool handOver(HANDLE pipe, const std::vector<std::string>& arguments)
{
    std::string message = encodeHandOver(arguments);
    char taken = 0;
    return transfer(pipe, true, message.data(), static_cast<DWORD>(message.size()), nullptr, kExchangeLimitMs)
        && transfer(pipe, false, &taken, 1, nullptr, kExchangeLimitMs) && taken == kHandOverTaken;
}

class PipeChannel final : public SingleInstance {
public:
    PipeChannel(HANDLE pipe, Arrived arrived)
        : pipe_(pipe), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), arrived_(std::move(arrived)), thread_([this] { serve(); })
    {
    }

    ~PipeChannel() override
    {
        // The order matters: the stop event wakes the thread from its waits, and the handles may
        // close only after the join, as the thread uses them until it returns. The callback runs
        // on that thread, so it must not destroy the channel, which would make the thread join
        // itself.
        SetEvent(stop_);
        thread_.join();
        CloseHandle(pipe_);
        CloseHandle(stop_);
    }

private:
    void serve()
    {
        for (;;) {
            switch (awaitClient()) {
            case Client::Closing:
                return;
            case Client::Connected:
                if (auto arguments = receive())
                    arrived_(std::move(*arguments));
                break;
            case Client::Gone:
                break;
            }
            // The single pipe instance must be disconnected before it can take the next client,
            // also when the last one left early.
            DisconnectNamedPipe(pipe_);
        }
    }

    enum class Client { Connected, Gone, Closing };

    Client awaitClient()
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // A client may connect between the pipe's creation and this call; that is reported as an
        // error but means connected.
        bool connected = ConnectNamedPipe(pipe_, &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED;
        bool closing = false;
        if (!connected && GetLastError() == ERROR_IO_PENDING) {
            const HANDLE events[2] = {overlapped.hEvent, stop_};
            DWORD done = 0;
            // Idle waiting has no time limit; only a client or the stop event ends it.
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
                connected = GetOverlappedResult(pipe_, &overlapped, &done, FALSE);
            } else {
                CancelIo(pipe_);
                GetOverlappedResult(pipe_, &overlapped, &done, TRUE);
                closing = true;
            }
        }
        CloseHandle(overlapped.hEvent);
        if (closing)
            return Client::Closing;
        return connected ? Client::Connected : Client::Gone;
    }

    std::optional<std::vector<std::string>> receive()
    {
        std::string header(4, '\0');
        if (!transfer(pipe_, false, header.data(), 4, stop_, kExchangeLimitMs))
            return std::nullopt;
        // The length is checked before the body is allocated, so a header can't ask for more than
        // the limit.
        const auto length = handOverLength(header);
        if (!length)
            return std::nullopt;
        std::string body(*length, '\0');
        if (*length > 0 && !transfer(pipe_, false, body.data(), static_cast<DWORD>(*length), stop_, kExchangeLimitMs))
            return std::nullopt;
        // The answer byte goes out only after the arguments decoded, so a sender whose message is
        // refused doesn't count it as taken.
        auto arguments = decodeHandOver(body);
        char taken = kHandOverTaken;
        if (!arguments || !transfer(pipe_, true, &taken, 1, stop_, kExchangeLimitMs))
            return std::nullopt;
        return arguments;
    }

    HANDLE pipe_;
    HANDLE stop_;
    Arrived arrived_;
    // Declared last so that it is initialised last: serve() starts at once and uses the members
    // above.
    std::thread thread_;
};

}

// Each round tries to be the client first and the owner second. Waiting on a busy pipe takes at
// most 5 seconds a round, so 20 seconds over the four rounds.
SingleInstance::Claim SingleInstance::claim(const std::string& name, const std::vector<std::string>& arguments, Arrived arrived)
{
    const auto path = pipeName(name);
    if (!path)
        return {};
    // A few rounds settle a race with another start: whoever creates the pipe first owns it.
    for (int round = 0; round < 4; ++round) {
        const HANDLE client = CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (client != INVALID_HANDLE_VALUE) {
            const bool taken = handOver(client, arguments);
            CloseHandle(client);
            return {nullptr, taken ? RunningCopy::TookArguments : RunningCopy::DidNotAnswer};
        }
        // The pipe exists but is serving another start; wait for it to come free, then connect
        // again.
        if (GetLastError() == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(path->c_str(), kExchangeLimitMs);
            continue;
        }
        const HANDLE server = CreateNamedPipeW(path->c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0, nullptr);
        if (server != INVALID_HANDLE_VALUE)
            return {std::make_unique<PipeChannel>(server, std::move(arrived))};
        // Access denied is what creation reports when another start made the pipe first, so the
        // next round tries to connect to it. After any other error the program runs without a
        // channel.
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return {};
    }
    // Someone holds the pipe all along but never let this start in.
    return {nullptr, RunningCopy::DidNotAnswer};
}

}
