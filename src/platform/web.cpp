/*
 * Fetches data over HTTP, optionally decoding it as a PNG, and hands the outcome back through an
 * object shared between threads. WebClient checks the URL, creates a WebTransfer and passes it to
 * a transport, while the caller keeps a WebRequest on the same transfer. LocalWebTransport answers
 * from registered entries through a scheduler; CurlTransport runs libcurl on its own thread. Both
 * end in Complete or Fail, which funnel into Finish, where the first outcome wins. Cancelling sets
 * a flag on the transfer that the curl thread checks on each pass.
 */
#include "platform/web.h"

#include "platform/services/shared.h"

#include <curl/curl.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>

namespace Engine {

const char* ToString(WebResult result) {
    switch (result) {
    case WebResult::InProgress: return "inProgress";
    case WebResult::Success: return "success";
    case WebResult::ConnectionError: return "connectionError";
    case WebResult::ProtocolError: return "protocolError";
    case WebResult::DataProcessingError: return "dataProcessingError";
    }
    return "?";
}

bool DecodePng(std::span<const std::uint8_t> bytes, ImageData& out, std::string& error, int maxSide) {
    // The size test must come first, because png_sig_cmp reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        error = "not a PNG image";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // Dimensions are checked from the header alone, before the pixel buffer is allocated, so a
    // small file declaring a huge image cannot force a large allocation.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxSide) ||
        image.height > static_cast<png_uint_32>(maxSide)) {
        error = "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " pixels is outside the accepted size";
        png_image_free(&image);
        return false;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which derives the byte count from it. A 2x3
    // image in RGBA needs 2 * 4 * 3 = 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // The output is written only after a full decode, so on failure the caller's image is
    // untouched. A successful finish has already released libpng's state, hence no png_image_free
    // here.
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(pixels);
    return true;
}

bool IsAllowedWebUrl(const std::string& url) {
    if (url.size() > 4096) return false;
    std::string lower;
    std::transform(url.begin(), url.end(), std::back_inserter(lower), [](unsigned char c) { return std::tolower(c); });
    std::size_t rest;
    if (lower.rfind("http://", 0) == 0)
        rest = 7;
    else if (lower.rfind("https://", 0) == 0)
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;  // no host
    // Spaces and control characters, including line breaks, are refused anywhere in the URL.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// --- transfer ---

bool WebTransfer::Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void WebTransfer::Finish(WebResult kind, long status, std::string error, std::vector<std::uint8_t> body,
                         std::optional<ImageData> image) {
    {
        std::lock_guard lock(mutex_);
        // A late outcome, or one arriving after Cancel, is dropped whole, so result, status,
        // error, body and image always belong to the same outcome.
        if (result_ != WebResult::InProgress || cancelled_) return;  // exactly once
        result_ = kind;
        status_ = status;
        error_ = std::move(error);
        body_ = std::move(body);
        image_ = std::move(image);
    }
    // Notifying after the lock is released lets a woken waiter take the mutex straight away.
    done_.notify_all();
}

// Turns a received response into an outcome, testing size first, then status, then the image. A
// 404 is therefore never decoded, but its body is kept for the caller, as is the body of an image
// that fails to decode. A body of exactly maxBytes is accepted.
void WebTransfer::Complete(long status, std::vector<std::uint8_t> body) {
    if (body.size() > limits_.maxBytes) {
        Fail(WebResult::ConnectionError, "response larger than " + std::to_string(limits_.maxBytes) + " bytes");
        return;
    }
    if (status >= 400) {
        Finish(WebResult::ProtocolError, status, "HTTP error " + std::to_string(status), std::move(body), std::nullopt);
        return;
    }
    if (!decodeImage_) {
        Finish(WebResult::Success, status, {}, std::move(body), std::nullopt);
        return;
    }
    ImageData image;
    std::string error;
    if (!DecodePng(body, image, error, limits_.maxImageSide)) {
        Finish(WebResult::DataProcessingError, status, "image decode failed: " + error, std::move(body), std::nullopt);
        return;
    }
    Finish(WebResult::Success, status, {}, std::move(body), std::move(image));
}

void WebTransfer::Fail(WebResult kind, std::string error) { Finish(kind, 0, std::move(error), {}, std::nullopt); }

bool WebTransfer::IsDone() const {
    std::lock_guard lock(mutex_);
    return result_ != WebResult::InProgress;
}

// Returns true once an outcome is stored, at once if it already is, and false if the timeout
// passes first. The predicate guards against spurious wakeups.
bool WebTransfer::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return result_ != WebResult::InProgress; });
}

// Only sets the flag. A transfer cancelled before its outcome stays InProgress, since Finish then
// ignores whatever arrives; one already finished keeps its result.
void WebTransfer::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

WebResult WebTransfer::Result() const {
    std::lock_guard lock(mutex_);
    return result_;
}
long WebTransfer::ResponseCode() const {
    std::lock_guard lock(mutex_);
    return status_;
}
std::string WebTransfer::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}
// Returns a copy made under the lock, so the caller can use it without further locking, at the
// cost of duplicating the body on each call.
std::vector<std::uint8_t> WebTransfer::Body() const {
    std::lock_guard lock(mutex_);
    return body_;
}
std::optional<ImageData> WebTransfer::Image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

// --- request and client ---

void WebRequest::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (!transfer_->IsDone()) {
        // The flag must be set before the transport is told, because the curl transport merely
        // wakes its thread, which then looks for the flag.
        transfer_->Cancel();
        if (transport_) transport_->Cancel(transfer_);
    }
}

// A default client answers only from entries registered on its local transport; real network
// access needs a CurlTransport passed in.
WebClient::WebClient() : transport_(std::make_shared<LocalWebTransport>()) {}
WebClient::WebClient(std::shared_ptr<WebTransport> transport) : transport_(std::move(transport)) {}

WebClient& WebClient::Shared() { return Services::SharedInstance<WebClient>(); }

// Always returns a request, even for a rejected URL or an absent transport. In those cases the
// transfer has already failed on return, so callers handle every error through the request.
std::unique_ptr<WebRequest> WebClient::Start(const std::string& url, bool decodeImage) {
    journal_.Add({{"call", decodeImage ? "GetTexture" : "Get"}, {"url", url}});
    auto transfer = std::make_shared<WebTransfer>(url, limits_, decodeImage);
    auto request = std::make_unique<WebRequest>(transfer, transport_);
    if (!IsAllowedWebUrl(url)) {
        transfer->Fail(WebResult::ConnectionError, "rejected URL: only http and https addresses are fetched");
    } else if (!transport_) {
        transfer->Fail(WebResult::ConnectionError, "no web transport");
    } else {
        transport_->Begin(transfer);
    }
    return request;
}

std::unique_ptr<WebRequest> WebClient::GetTexture(const std::string& url) { return Start(url, true); }
std::unique_ptr<WebRequest> WebClient::Get(const std::string& url) { return Start(url, false); }

// --- local transport ---

LocalWebTransport::LocalWebTransport(ServiceLoop& loop) : scheduler_(loop) {}

// Registering a URL again replaces its earlier entry, whichever of the registering methods made
// it.
void LocalWebTransport::Serve(const std::string& url, std::vector<std::uint8_t> body, long status, double delay) {
    std::lock_guard lock(mutex_);
    Entry e;
    e.body = std::move(body);
    e.status = status;
    e.delay = delay;
    entries_[url] = std::move(e);
}

// Only the path is stored; the file is opened when the response is delivered, so a missing file
// shows up as a failed transfer.
void LocalWebTransport::ServeFile(const std::string& url, std::filesystem::path file, double delay) {
    std::lock_guard lock(mutex_);
    Entry e;
    e.file = std::move(file);
    e.delay = delay;
    entries_[url] = std::move(e);
}

void LocalWebTransport::ServeFailure(const std::string& url, WebResult kind, std::string error, double delay) {
    std::lock_guard lock(mutex_);
    Entry e;
    e.failure = kind;
    e.error = std::move(error);
    e.delay = delay;
    entries_[url] = std::move(e);
}

void LocalWebTransport::Hang(const std::string& url) {
    std::lock_guard lock(mutex_);
    Entry e;
    e.hang = true;
    entries_[url] = std::move(e);
}

void LocalWebTransport::Begin(std::shared_ptr<WebTransfer> transfer) {
    Entry entry;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(transfer->Url());
        // The entry is copied under the lock, so re-registering the URL later does not alter a
        // transfer already begun.
        if (it != entries_.end()) entry = it->second, found = true;
    }
    double timeout = transfer->Limits().timeoutSeconds;
    if (!found) {
        scheduler_.Post(0,
                        [transfer] { transfer->Fail(WebResult::ConnectionError, "Cannot resolve destination host"); });
        return;
    }
    // With a 30 second timeout, a delay of 40 fails after 30, while a delay of exactly 30 is still
    // delivered.
    if (entry.hang || entry.delay > timeout) {
        scheduler_.Post(timeout, [transfer] { transfer->Fail(WebResult::ConnectionError, "Request timeout"); });
        return;
    }
    // The lambda is mutable so that the captured body can be moved out rather than copied.
    scheduler_.Post(entry.delay, [transfer, entry = std::move(entry)]() mutable {
        if (entry.failure != WebResult::Success) {
            transfer->Fail(entry.failure, entry.error);
            return;
        }
        if (entry.file) {
            std::ifstream in(*entry.file, std::ios::binary);
            if (!in) {
                transfer->Fail(WebResult::ConnectionError, "Cannot read local resource");
                return;
            }
            // Never read more than the cap allows, whatever the file's size.
            std::size_t cap = transfer->Limits().maxBytes;
            // The extra byte reveals an oversized file. With a cap of 10, a 25-byte file yields 11
            // bytes and Complete rejects it, while a 10-byte file yields 10 and passes.
            entry.body.resize(cap + 1);
            in.read(reinterpret_cast<char*>(entry.body.data()), static_cast<std::streamsize>(cap + 1));
            entry.body.resize(static_cast<std::size_t>(in.gcount()));
        }
        transfer->Complete(entry.status, std::move(entry.body));
    });
}

// --- libcurl transport ---

struct CurlTransport::Impl {
    // State of one running transfer. It lives on the heap because libcurl holds raw pointers to it
    // and to errorText, which must stay put until the handle is cleaned up.
    struct Active {
        std::shared_ptr<WebTransfer> transfer;
        CURL* easy = nullptr;
        std::vector<std::uint8_t> body;
        bool oversize = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    // Guards incoming and stopping only. The active map belongs to the loop thread and needs no
    // lock.
    std::mutex mutex;
    std::deque<std::shared_ptr<WebTransfer>> incoming;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Active>> active;
    std::thread thread;

    // Collects body data as it arrives. With a cap of 1000 and 900 bytes held, a chunk of 200 is
    // refused before it is appended. The oversize flag lets Done tell this abort from other write
    // errors.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* a = static_cast<Active*>(user);
        std::size_t n = size * count;
        if (a->body.size() + n > a->transfer->Limits().maxBytes) {
            a->oversize = true;
            return 0;  // aborts the transfer
        }
        a->body.insert(a->body.end(), data, data + n);
        return n;
    }

    void Add(std::shared_ptr<WebTransfer> transfer) {
        auto a = std::make_unique<Active>();
        a->transfer = std::move(transfer);
        CURL* e = curl_easy_init();
        if (!e) {
            a->transfer->Fail(WebResult::ConnectionError, "cannot create a transfer");
            return;
        }
        a->easy = e;
        const WebLimits& limits = a->transfer->Limits();
        long timeoutMs = static_cast<long>(limits.timeoutSeconds * 1000.0);
        curl_easy_setopt(e, CURLOPT_URL, a->transfer->Url().c_str());
        // Redirect targets never pass through IsAllowedWebUrl, so the scheme limit is repeated
        // here for both the first address and redirects.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        // The connection phase gets at most ten seconds of the total: a 12 second timeout gives
        // 12000 ms overall and 10000 ms to connect.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
        // Keeps libcurl from using signals for timeouts, which is necessary when it runs off the
        // main thread.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Stops early when the server announces too large a size; Write covers responses whose
        // length is not known beforehand.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Write);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, a.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a->errorText);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Overcity");
        curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost");  // loopback never goes through a proxy
        curl_multi_add_handle(multi, e);
        active.emplace(e, std::move(a));
    }

    // The order matters: detach the handle, clean it up, and only then destroy the Active it
    // points to.
    void Remove(CURL* e) {
        curl_multi_remove_handle(multi, e);
        curl_easy_cleanup(e);
        active.erase(e);
    }

    void Done(CURL* e, CURLcode code) {
        auto it = active.find(e);
        if (it == active.end()) return;
        Active& a = *it->second;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            a.transfer->Complete(status, std::move(a.body));
        } else if (a.oversize || code == CURLE_FILESIZE_EXCEEDED) {
            a.transfer->Fail(WebResult::ConnectionError,
                             "response larger than " + std::to_string(a.transfer->Limits().maxBytes) + " bytes");
        } else {
            // The buffer holds the more specific message but may be empty, in which case the
            // generic text for the code is used.
            std::string text = a.errorText[0] ? a.errorText : curl_easy_strerror(code);
            a.transfer->Fail(WebResult::ConnectionError, text);
        }
        // Must come last, since it destroys the Active that a refers to.
        Remove(e);
    }

    void Loop() {
        for (;;) {
            std::deque<std::shared_ptr<WebTransfer>> fresh;
            {
                // The lock is held just long enough to swap the queue out, so Begin never waits on
                // network work.
                std::lock_guard lock(mutex);
                if (stopping) break;
                fresh.swap(incoming);
            }
            for (auto& t : fresh)
                if (!t->Cancelled()) Add(std::move(t));
            for (auto it = active.begin(); it != active.end();) {
                // The iterator advances before Remove, which erases the element it was on.
                CURL* e = (it++)->first;
                if (active.at(e)->transfer->Cancelled()) Remove(e);
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE) Done(msg->easy_handle, msg->data.result);
            // Sleeps until there is socket activity, a wakeup or 250 ms have passed. A wakeup sent
            // before this call still makes it return at once, so a newly queued transfer is not
            // left waiting.
            curl_multi_poll(multi, nullptr, 0, 250, nullptr);
        }
        while (!active.empty()) {
            // Taking a shared pointer first keeps the transfer usable after Remove has destroyed
            // its Active.
            auto transfer = active.begin()->second->transfer;
            Remove(active.begin()->first);
            transfer->Fail(WebResult::ConnectionError, "web transport closed");
        }
    }
};

CurlTransport::CurlTransport() : impl_(std::make_unique<Impl>()) {
    // The static local runs libcurl's global setup once per process, before the first handle is
    // made.
    static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)globalInit;
    // The multi handle must exist before the thread starts, as Loop uses it without checking.
    impl_->multi = curl_multi_init();
    impl_->thread = std::thread([impl = impl_.get()] { impl->Loop(); });
}

// Sets the flag, wakes the thread and joins it, during which Loop fails the active transfers. What
// is still queued is then failed here, without the lock since the thread is gone. The multi handle
// goes last, once no easy handle is attached.
CurlTransport::~CurlTransport() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    curl_multi_wakeup(impl_->multi);
    impl_->thread.join();
    for (auto& t : impl_->incoming) t->Fail(WebResult::ConnectionError, "web transport closed");
    curl_multi_cleanup(impl_->multi);
}

void CurlTransport::Begin(std::shared_ptr<WebTransfer> transfer) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(impl_->multi);
}

// The argument is ignored because Loop scans all active transfers for the cancelled flag.
void CurlTransport::Cancel(const std::shared_ptr<WebTransfer>&) {
    // The transfer is already marked; wake the thread so it lets go at once.
    curl_multi_wakeup(impl_->multi);
}

}  // namespace Engine
