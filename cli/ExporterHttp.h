// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exporter's HTTP side: cpp-httplib parses each request and writes each
// response; this class owns the sockets. One thread waits in poll (WSAPoll on
// Windows) on the listening socket and every connection, reads each request
// head into a bounded buffer, and only a complete head reaches cpp-httplib,
// which answers it into memory; the answer is then sent without blocking.
// So an idle or slow client costs one socket and a few bytes, never a thread,
// and a scrape runs as soon as its request has arrived.
//
// Limits (HttpLimits): connections held at once (when full, the one that has
// waited longest for its request head is closed to make room), bytes of a
// request head, time to deliver a head, time to take a response, and bytes of
// answers not yet sent. One request per connection ("Connection: close").
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace kt5200 {

struct HttpLimits {
  std::size_t maxConnections = 512;
  std::size_t maxHeadBytes = 16 * 1024;                // request line and headers
  std::chrono::milliseconds headTime{5000};            // from accept to a complete head
  std::chrono::milliseconds responseTime{10000};       // to take the whole response
  std::size_t maxUnsentBytes = std::size_t{64} << 20;  // answers not yet sent, all connections
  std::chrono::milliseconds lingerTime{1000};          // reading what follows the head, after the answer
};

// What the front has done since it started.
struct HttpCounts {
  uint64_t accepted = 0;
  uint64_t answered = 0;          // responses sent in full
  uint64_t headTooLarge = 0;      // answered 431
  uint64_t headTimedOut = 0;      // closed without a complete head in time
  uint64_t closedForRoom = 0;     // waiting connections closed to take a new one
  uint64_t busy = 0;              // answered 503: too many bytes unsent
  uint64_t responseTimedOut = 0;  // closed before the client took the response
  std::size_t mostHeld = 0;       // connections held at once, at most
};

class HttpFront {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit HttpFront(HttpLimits limits = {});
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Answers GET and HEAD of exactly `path`; other methods get 405, other paths 404.
  void get(const std::string& path, Handler handler);

  // Binds and listens on an IPv4 address ("127.0.0.1", "0.0.0.0") and port (0: any
  // free one). False with the reason in `error`.
  bool listen(const std::string& address, uint16_t port, std::string& error);
  uint16_t port() const;

  // Serves until `stop` returns true; it is asked at least every 100 ms.
  void run(const std::function<bool()>& stop);

  HttpCounts counts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "ADDRESS:PORT" (IPv4 dotted, port 0..65535; "ADDRESS:" or ":PORT" take the
// defaults) to its parts; false with a reason.
bool parseListenAddress(const std::string& text, const std::string& defaultAddress, uint16_t defaultPort,
                        std::string& address, uint16_t& port, std::string& error);

}  // namespace kt5200
