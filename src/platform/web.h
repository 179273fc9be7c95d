// Web requests for images. A request is started by the client and polled for
// completion (a routine waits on it); it ends in success with the body, or in
// a connection, protocol (HTTP error status) or data-processing (the body is
// not a usable image) error, each with error text. Guards hold for every
// transport: http and https only (also across redirects), a size cap, a
// time-out. The body is decoded as PNG and never run.
//
// Requests are disposed in every case: destroying the request (or Dispose)
// cancels a transfer still in flight and frees it.
//
// The default transport is offline (LocalWebTransport: URL -> bytes, failure
// or delay, on the service loop's clock); the runner switches to libcurl with
// SetTransport(std::make_shared<CurlTransport>()).
#pragma once

#include "platform/services/recorder.h"
#include "platform/services/service_loop.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
const char* ToString(WebResult result);

struct WebLimits {
    std::size_t maxBytes = 8 * 1024 * 1024;
    double timeoutSeconds = 20.0;
    int maxRedirects = 5;
    int maxImageSide = 4096;
};

// A decoded image: rows from the top, 4 bytes (R, G, B, A) per pixel.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes PNG bytes; hostile or broken input gives false and the reason.
bool DecodePng(std::span<const std::uint8_t> bytes, ImageData& image, std::string& error,
               int maxSide = WebLimits{}.maxImageSide);

// True for an absolute http or https URL without spaces or control characters.
bool IsAllowedWebUrl(const std::string& url);

// One transfer as a transport sees it. Thread-safe: transports finish it from
// their own thread.
class WebTransfer {
public:
    WebTransfer(std::string url, WebLimits limits, bool decodeImage)
        : url_(std::move(url)), limits_(limits), decodeImage_(decodeImage) {}

    const std::string& Url() const { return url_; }
    const WebLimits& Limits() const { return limits_; }
    bool Cancelled() const;

    // The transport got an answer: `status` is the HTTP status. The size cap,
    // the status and the image decoding are applied here.
    void Complete(long status, std::vector<std::uint8_t> body);
    void Fail(WebResult kind, std::string error);

    // --- the request's side ---
    bool IsDone() const;
    bool WaitFor(std::chrono::milliseconds timeout) const;
    void Cancel();
    WebResult Result() const;
    long ResponseCode() const;
    std::string Error() const;
    std::vector<std::uint8_t> Body() const;
    std::optional<ImageData> Image() const;

private:
    void Finish(WebResult kind, long status, std::string error, std::vector<std::uint8_t> body,
                std::optional<ImageData> image);

    const std::string url_;
    const WebLimits limits_;
    const bool decodeImage_;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool cancelled_ = false;
    WebResult result_ = WebResult::InProgress;
    long status_ = 0;
    std::string error_;
    std::vector<std::uint8_t> body_;
    std::optional<ImageData> image_;
};

class WebTransport {
public:
    virtual ~WebTransport() = default;
    // Starts the transfer; the transport calls Complete or Fail exactly once,
    // unless the transfer is cancelled first.
    virtual void Begin(std::shared_ptr<WebTransfer> transfer) = 0;
    virtual void Cancel(const std::shared_ptr<WebTransfer>&) {}
};

class WebRequest {
public:
    WebRequest(std::shared_ptr<WebTransfer> transfer, std::shared_ptr<WebTransport> transport)
        : transfer_(std::move(transfer)), transport_(std::move(transport)) {}
    ~WebRequest() { Dispose(); }
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return transfer_->Url(); }
    bool IsDone() const { return transfer_->IsDone(); }
    WebResult Result() const { return transfer_->Result(); }
    long ResponseCode() const { return transfer_->ResponseCode(); }
    std::string Error() const { return transfer_->Error(); }
    std::vector<std::uint8_t> Bytes() const { return transfer_->Body(); }
    // The decoded image of a texture request that succeeded.
    std::optional<ImageData> Texture() const { return transfer_->Image(); }
    // Blocks up to `timeout` for completion (tools and tests; routines poll).
    bool WaitFor(std::chrono::milliseconds timeout) const { return transfer_->WaitFor(timeout); }
    // Cancels a transfer in flight and lets it go; idempotent.
    void Dispose();

private:
    std::shared_ptr<WebTransfer> transfer_;
    std::shared_ptr<WebTransport> transport_;
    bool disposed_ = false;
};

class WebClient {
public:
    WebClient();  // offline: a LocalWebTransport on the main service loop
    explicit WebClient(std::shared_ptr<WebTransport> transport);
    static WebClient& Shared();

    void SetTransport(std::shared_ptr<WebTransport> transport) { transport_ = std::move(transport); }
    void SetLimits(const WebLimits& limits) { limits_ = limits; }
    const WebLimits& Limits() const { return limits_; }

    // GET whose body must be a PNG image (Texture() on success).
    std::unique_ptr<WebRequest> GetTexture(const std::string& url);
    // GET of plain bytes.
    std::unique_ptr<WebRequest> Get(const std::string& url);
    const ServiceJournal& Journal() const { return journal_; }

private:
    std::unique_ptr<WebRequest> Start(const std::string& url, bool decodeImage);

    std::shared_ptr<WebTransport> transport_;
    WebLimits limits_;
    ServiceJournal journal_{"web.jsonl"};
};

// Serves local data on the service loop's clock: nothing touches the network.
// A URL without an entry fails as a connection error; a delay longer than the
// time-out fails as a time-out when the time-out is reached.
class LocalWebTransport : public WebTransport {
public:
    explicit LocalWebTransport(ServiceLoop& loop = ServiceLoop::Main());

    void Serve(const std::string& url, std::vector<std::uint8_t> body, long status = 200, double delay = 0);
    void ServeFile(const std::string& url, std::filesystem::path file, double delay = 0);
    void ServeFailure(const std::string& url, WebResult kind, std::string error, double delay = 0);
    // Never answers: the request times out.
    void Hang(const std::string& url);

    void Begin(std::shared_ptr<WebTransfer> transfer) override;

private:
    struct Entry {
        std::vector<std::uint8_t> body;
        std::optional<std::filesystem::path> file;
        long status = 200;
        WebResult failure = WebResult::Success;
        std::string error;
        double delay = 0;
        bool hang = false;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    Services::Scheduler scheduler_;
};

// libcurl behind one contained thread that drives every transfer.
class CurlTransport : public WebTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Begin(std::shared_ptr<WebTransfer> transfer) override;
    void Cancel(const std::shared_ptr<WebTransfer>& transfer) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
