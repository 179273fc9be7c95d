/*
 * Checks PNG decoding, the filter on web addresses and texture requests through WebClient. The
 * requests run first against scripted answers, where time moves only through Pump, and then
 * through curl against a small server on loopback, where the test waits in real time. Both
 * transports must map size caps, timeouts, error statuses and bad image data to the same kinds of
 * WebResult. TestServer answers on its own thread and picks its behaviour from the request path.
 */
#include "platform/web.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;
using namespace std::chrono_literals;

namespace {

// A 2x2 RGBA image: red, green / blue, half-transparent white.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49,
    0x49, 0x09, 0x78, 0x28, 0xa0, 0xdb, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A well-formed header that claims 100000 x 100000 pixels.
const std::vector<std::uint8_t> kHugePng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                            0x49, 0x48, 0x44, 0x52, 0x00, 0x01, 0x86, 0xa0, 0x00, 0x01, 0x86, 0xa0,
                                            0x08, 0x06, 0x00, 0x00, 0x00, 0xa8, 0x52, 0x0b, 0xc8, 0x00, 0x00, 0x00,
                                            0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A tiny HTTP server on loopback, one connection at a time.
class TestServer {
public:
    // The order matters: the socket is bound and listening and the port is known before the thread
    // starts, so Url() works as soon as the constructor returns. A client that connects before the
    // first accept waits in the backlog.
    TestServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname reads back below; a fixed
        // number could clash with another process.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    // The thread must be joined before the listener is closed, or it could poll a descriptor that
    // is no longer its own.
    ~TestServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Waits at most 20 ms, so the loops built on it look at stop_ again soon. A closed connection
    // also counts as readable, and recv then reports it by returning 0.
    bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20) > 0;
    }
    // MSG_NOSIGNAL matters because clients here hang up early on purpose; without it, writing to a
    // closed connection would raise SIGPIPE and end the test process.
    void Send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    void Send(int fd, const std::vector<std::uint8_t>& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Connections are served in turn, so a handler that does not return holds up the next client.
    // Handle can return at any point because the socket is closed here.
    void Run() {
        while (!stop_) {
            if (!Readable(listener_)) continue;
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            Handle(client);
            ::close(client);
        }
    }

    void Handle(int c) {
        std::string request;
        char buf[1024];
        // A request can arrive in several pieces, so reading goes on until the blank line that
        // ends the headers.
        while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(c)) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        // Stopped before a whole request arrived (a loaded machine is slow to send it).
        if (request.find("\r\n\r\n") == std::string::npos || request.size() < 4) return;
        // The method and its space take four characters. For "GET /ok.png HTTP/1.1" the next space
        // is at 11, so 11 - 4 = 7 characters give "/ok.png".
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/ok.png") {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(kPng.size()) +
                        "\r\nConnection: close\r\n\r\n");
            Send(c, kPng);
        } else if (path == "/not-png") {
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        } else if (path == "/slow") {
            while (!stop_) {  // never answers; waits until the client gives up
                // Leaves when the client closes the connection after its timeout, which frees the
                // server for the next case.
                if (Readable(c) && ::recv(c, buf, sizeof buf, 0) <= 0) return;
            }
        } else if (path == "/big") {  // no length announced: the cap stops the stream
            Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            // 64 chunks of 16 KiB make 1 MiB, sixteen times the 64 KiB limit the curl test sets. A
            // failed send means that the client has already hung up.
            std::string chunk(16 * 1024, 'x');
            for (int i = 0; i < 64 && !stop_; ++i)
                if (::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) return;
        } else if (path == "/big-declared") {
            // Announces 100,000,000 bytes but sends four, so only the announced length can trigger
            // the size error.
            Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\nxxxx");
        } else if (path == "/to-ftp") {
            // An allowed http address leads to a scheme that is not allowed, so the check on the
            // first address alone would not catch it.
            Send(c,
                 "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.png\r\nContent-Length: 0\r\nConnection: "
                 "close\r\n\r\n");
        } else {
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the test thread sets it while the server thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(DecodePng, ToleratesHostileBytes) {
    std::vector<std::uint8_t> truncated(kPng.begin(), kPng.begin() + 50);
    std::vector<std::uint8_t> corrupt = kPng;
    corrupt[45] ^= 0xff;  // inside the compressed pixels
    std::vector<std::uint8_t> noise(300);
    // A fixed formula instead of random numbers keeps the bytes the same on each run: 11, 48, 85
    // and so on, wrapping at 256.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}}, {"noise", noise}, {"truncated", truncated}, {"corrupt", corrupt}, {"huge", kHugePng}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageData image;
        std::string error;
        EXPECT_FALSE(DecodePng(c.bytes, image, error));
        EXPECT_FALSE(error.empty());
    }
    // The intact image must decode, otherwise a decoder that refuses everything would pass the
    // cases above.
    ImageData image;
    std::string error;
    ASSERT_TRUE(DecodePng(kPng, image, error)) << error;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // Four pixels of four bytes, row by row from the top. The last one keeps its colour at 255
    // beside an alpha of 128, so the colour is not multiplied by alpha.
    EXPECT_EQ(image.rgba,
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}));
}

TEST(WebUrl, OnlyAbsoluteHttpAndHttps) {
    // The scheme is compared without regard to case, a host is required, and a space or line break
    // refuses the address.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://host/a.png", true},
        {"HTTPS://host/a.png", true},
        {"ftp://host/a.png", false},
        {"file:///etc/passwd", false},
        {"url_example", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///path", false},
        {"http://host/a b.png", false},
        {"http://host/\na", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(IsAllowedWebUrl(url), allowed) << url;
}

TEST(WebClient, LocalTransportServesScriptedAnswersOnTheLoopClock) {
    ServiceLoop loop;
    auto local = std::make_shared<LocalWebTransport>(loop);
    WebClient client(local);
    WebLimits limits;
    limits.timeoutSeconds = 10;
    // The 101-byte body served below is one byte over this cap, and the hanging address ends at
    // the 10-second timeout.
    limits.maxBytes = 100;
    client.SetLimits(limits);
    local->Serve("http://cdn/chest.png", kPng, 200, 1.0);
    local->Serve("http://cdn/gone.png", {}, 404);
    local->Serve("http://cdn/big.png", std::vector<std::uint8_t>(101, 0));
    local->Serve("http://cdn/text.png", {'h', 'i'});
    local->ServeFailure("http://cdn/down.png", WebResult::ConnectionError, "Cannot connect to destination host");
    local->Hang("http://cdn/hang.png");
    struct Case {
        std::string url;
        WebResult result;
        // Seconds from the request to its end on the loop clock. 0 means the first pump finishes
        // it, and -1 means it is finished before any pump.
        double doneAt;
    };
    const std::vector<Case> cases = {
        {"http://cdn/chest.png", WebResult::Success, 1.0},
        {"http://cdn/gone.png", WebResult::ProtocolError, 0},
        {"http://cdn/big.png", WebResult::ConnectionError, 0},
        {"http://cdn/text.png", WebResult::DataProcessingError, 0},
        {"http://cdn/down.png", WebResult::ConnectionError, 0},
        {"http://cdn/unknown.png", WebResult::ConnectionError, 0},
        {"http://cdn/hang.png", WebResult::ConnectionError, 10.0},
        {"ftp://cdn/chest.png", WebResult::ConnectionError, -1},  // rejected before any transport
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = client.GetTexture(c.url);
        // The clock is shared by all cases and carries on: the first case moves it to 1.0, so the
        // hanging one starts there and ends at 11.0.
        double start = loop.Now();
        if (c.doneAt < 0) {
            EXPECT_TRUE(request->IsDone());
        } else {
            // Even an answer without delay waits for a pump, so the caller gets the request object
            // before it can finish.
            EXPECT_FALSE(request->IsDone());
            if (c.doneAt > 0) {
                // Stops 0.01 short of the expected end to show that neither the delay nor the
                // timeout fires early.
                loop.Pump(start + c.doneAt - 0.01);
                EXPECT_FALSE(request->IsDone());
            }
            loop.Pump(start + c.doneAt);
        }
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->Result(), c.result) << request->Error();
        EXPECT_EQ(request->Texture().has_value(), c.result == WebResult::Success);
        if (c.result != WebResult::Success) {
            EXPECT_FALSE(request->Error().empty());
        }
    }
    // The address refused before any transport is journaled too, so the count equals the number of
    // cases.
    EXPECT_EQ(client.Journal().Count("GetTexture"), cases.size());
}

TEST(WebClient, DisposingARequestInFlightDropsItsAnswer) {
    ServiceLoop loop;
    auto local = std::make_shared<LocalWebTransport>(loop);
    WebClient client(local);
    local->Serve("http://cdn/chest.png", kPng, 200, 1.0);
    auto request = client.GetTexture("http://cdn/chest.png");
    // The answer is still queued for 1.0 when the request is disposed and its last reference
    // dropped. The pump to 2 then has to finish the transfer without touching the freed request.
    request->Dispose();
    request.reset();
    loop.Pump(2);  // the transfer finishes into nothing
    EXPECT_EQ(loop.PendingCount(), 0u);
}

TEST(CurlTransport, AgainstALoopbackServer) {
    // Declared before the client, so it is destroyed after it and stays up while requests are
    // open.
    TestServer server;
    WebClient client(std::make_shared<CurlTransport>());
    WebLimits limits;
    // This timeout is real time: the "/slow" case takes about half a second to fail.
    limits.timeoutSeconds = 0.5;
    limits.maxBytes = 64 * 1024;
    client.SetLimits(limits);
    struct Case {
        const char* path;
        WebResult result;
        // When the transfer is cut short the status reads 0, even for "/big", where the server had
        // already sent a 200 header.
        long status;
        // A part of the message to look for. "imed out" leaves off the first letter so that either
        // capitalisation matches.
        const char* errorPart;
    };
    const std::vector<Case> cases = {
        {"/ok.png", WebResult::Success, 200, ""},
        {"/missing.png", WebResult::ProtocolError, 404, "404"},
        {"/not-png", WebResult::DataProcessingError, 200, "image decode failed"},
        {"/slow", WebResult::ConnectionError, 0, "imed out"},
        {"/big", WebResult::ConnectionError, 0, "larger than"},
        {"/big-declared", WebResult::ConnectionError, 0, "larger than"},
        {"/to-ftp", WebResult::ConnectionError, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = client.GetTexture(server.Url(c.path));
        // Ten seconds is far above the half-second timeout, so this fails only if a request never
        // completes.
        ASSERT_TRUE(request->WaitFor(10s));
        EXPECT_EQ(request->Result(), c.result) << request->Error();
        EXPECT_EQ(request->ResponseCode(), c.status);
        EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
        if (c.result == WebResult::Success) {
            ASSERT_TRUE(request->Texture());
            EXPECT_EQ(request->Texture()->width, 2);
        }
    }
    auto rejected = client.GetTexture("ftp://127.0.0.1/x.png");
    // The scheme is refused inside GetTexture itself, so there is nothing to wait for.
    EXPECT_TRUE(rejected->IsDone());
    EXPECT_EQ(rejected->Result(), WebResult::ConnectionError);
    // A request given up while in flight is cancelled and freed at once.
    auto abandoned = client.GetTexture(server.Url("/slow"));
    // The server may be inside its "/slow" loop at this point; the closed connection or the stop
    // flag ends it, so the destructor's join can return.
    abandoned.reset();
}
