#pragma once

#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kinlo_runtime/manual_scheduler.h"
#include "kinlo_runtime/platform/http_transport.h"

namespace kinlo {

// A transport for tests: answers each request with the next scripted reply, in order, and
// records every request it was given. Without a scheduler a reply completes at once; with one
// it completes when the scheduler reaches `latency` after the send.
class FakeHttpTransport final : public HttpTransport {
public:
    FakeHttpTransport() = default;
    explicit FakeHttpTransport(ManualScheduler& scheduler, Milliseconds latency = Milliseconds(0))
        : _scheduler(&scheduler), _latency(latency) {}

    void reply(HttpResponse response) { _replies.emplace_back(std::move(response)); }

    void reply(int status, std::string body,
               std::string contentType = "application/json; charset=utf-8") {
        reply(HttpResponse{status, std::move(body), contentType, {{"Content-Type", contentType}}});
    }

    // The next request fails as a transport failure (no connection, refused URL).
    void fail(std::string message) {
        _replies.emplace_back(std::make_exception_ptr(HttpTransportError(std::move(message))));
    }

    void fail(std::exception_ptr error) { _replies.emplace_back(std::move(error)); }

    const std::vector<HttpRequest>& requests() const { return _requests; }

    const HttpRequest& lastRequest() const {
        if (_requests.empty()) throw std::logic_error("FakeHttpTransport: no request was sent");
        return _requests.back();
    }

    std::size_t scriptedReplies() const { return _replies.size(); }

    Task<HttpResponse> send(HttpRequest request) override {
        _requests.push_back(request);
        Reply next = takeReply(request);
        if (!_scheduler) co_return settle(std::move(next));
        // A named awaitable: GCC 12 destroys a lambda with non-trivial captures twice when it is
        // a temporary inside a co_await expression (https://github.com/equeim/tremotesf2/pull/551).
        // On the scheduler: a reply dropped with it answers in a later turn, not in its destructor.
        Callback<HttpResponse> later(*_scheduler, [this, next = std::move(next)](auto resolve, auto reject) {
            _scheduler->postDelayed(_latency, [next, resolve, reject] {
                if (auto* response = std::get_if<HttpResponse>(&next)) {
                    resolve(*response);
                } else {
                    reject(std::get<std::exception_ptr>(next));
                }
            });
        });
        co_return co_await later;
    }

private:
    using Reply = std::variant<HttpResponse, std::exception_ptr>;

    Reply takeReply(const HttpRequest& request) {
        if (_replies.empty()) {
            return std::make_exception_ptr(std::logic_error(
                "FakeHttpTransport: no reply scripted for " + request.method + " " + request.url));
        }
        Reply next = std::move(_replies.front());
        _replies.pop_front();
        return next;
    }

    static HttpResponse settle(Reply reply) {
        if (auto* error = std::get_if<std::exception_ptr>(&reply)) std::rethrow_exception(*error);
        return std::get<HttpResponse>(std::move(reply));
    }

    ManualScheduler* _scheduler = nullptr;
    Milliseconds _latency{0};
    std::deque<Reply> _replies;
    std::vector<HttpRequest> _requests;
};

}  // namespace kinlo
