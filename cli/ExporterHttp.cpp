// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterHttp.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include "cli/ExporterSocket.h"

namespace kt5200 {

namespace {

using Clock = std::chrono::steady_clock;

using namespace sockets;  // the socket calls, each system's own

std::string ipv4Text(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

// A request head already in memory, and the answer collected in memory: what
// cpp-httplib reads and writes, so that it never waits on a socket.
class MemoryStream final : public httplib::Stream {
 public:
  MemoryStream(const std::string& in, std::string& out, const sockaddr_in& remote, const sockaddr_in& local)
      : in_(in), out_(out), remote_(remote), local_(local) {}
  bool is_readable() const override { return position_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, in_.size() - position_);
    std::memcpy(ptr, in_.data() + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = ipv4Text(remote_);
    port = ntohs(remote_.sin_port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = ipv4Text(local_);
    port = ntohs(local_.sin_port);
  }
  // Not a socket: as cpp-httplib's own memory stream says.
  socket_t socket() const override { return 0; }

 private:
  const std::string& in_;
  std::size_t position_ = 0;
  std::string& out_;
  sockaddr_in remote_;
  sockaddr_in local_;
};

// cpp-httplib's request handling, reached from outside its own socket loop.
class Engine final : public httplib::Server {
 public:
  void answer(httplib::Stream& stream) {
    bool closed = true;
    process_request(stream, true, closed, nullptr);
  }
};

// The end of a request head: the blank line after the headers.
std::size_t headEnd(const std::string& in) {
  const std::size_t crlf = in.find("\r\n\r\n");
  return crlf == std::string::npos ? std::string::npos : crlf + 4;
}

const char kHeadTooLarge[] =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain\r\nContent-Length: 33\r\n"
    "Connection: close\r\n\r\nrequest line and headers too long";
const char kBusy[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 12\r\nRetry-After: 1\r\n"
    "Connection: close\r\n\r\ntry again\r\n\r\n";

}  // namespace

bool parseListenAddress(const std::string& text, const std::string& defaultAddress, uint16_t defaultPort,
                        std::string& address, uint16_t& port, std::string& error) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "'" + text + "' is not ADDRESS:PORT";
    return false;
  }
  const std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  address = host.empty() ? defaultAddress : host;
  in_addr parsed{};
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    error = "'" + address + "' is not a dotted IPv4 address";
    return false;
  }
  if (portText.empty()) {
    port = defaultPort;
    return true;
  }
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(portText) > 65535) {
    error = "'" + portText + "' is not a port from 0 to 65535";
    return false;
  }
  port = static_cast<uint16_t>(std::stoul(portText));
  return true;
}

struct HttpFront::Impl {
  enum class State { Head, Answer, Linger };
  struct Connection {
    Socket socket = kNoSocket;
    State state = State::Head;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    Clock::time_point deadline;
    Clock::time_point accepted;
    sockaddr_in remote{};
  };

  explicit Impl(HttpLimits l) : limits(l) {
    startSockets();
    engine.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
      if (request.method == "GET" || request.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
      response.set_content("only GET and HEAD\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    engine.set_error_handler([](const httplib::Request&, httplib::Response& response) {
      if (response.body.empty())
        response.set_content(response.status == 404 ? "not found; the metrics are at /metrics\n"
                                                    : "error " + std::to_string(response.status) + "\n",
                             "text/plain");
    });
  }
  ~Impl() {
    for (Connection& c : connections) closeSocket(c.socket);
    if (listener != kNoSocket) closeSocket(listener);
    stopSockets();
  }

  void close(std::list<Connection>::iterator it) {
    closeSocket(it->socket);
    unsent -= it->out.size() - it->sent;
    connections.erase(it);
  }

  void startAnswer(Connection& c, std::string answer, Clock::time_point now) {
    c.out = std::move(answer);
    c.sent = 0;
    unsent += c.out.size();
    c.state = State::Answer;
    c.deadline = now + limits.responseTime;
  }

  void acceptAll(Clock::time_point now) {
    for (int i = 0; i < 64; ++i) {
      sockaddr_in remote{};
      socklen_t length = sizeof remote;
      const Socket s = ::accept(listener, reinterpret_cast<sockaddr*>(&remote), &length);
      if (s == kNoSocket) return;
      if (!setNonBlocking(s)) {
        closeSocket(s);
        continue;
      }
      ++counts.accepted;
      if (connections.size() >= limits.maxConnections) {
        // Make room: the connection that has waited longest for its head goes.
        auto oldest = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it)
          if (it->state == State::Head && (oldest == connections.end() || it->accepted < oldest->accepted)) oldest = it;
        if (oldest == connections.end()) {
          closeSocket(s);
          continue;
        }
        close(oldest);
        ++counts.closedForRoom;
      }
      Connection c;
      c.socket = s;
      c.accepted = now;
      c.deadline = now + limits.headTime;
      c.remote = remote;
      connections.push_back(std::move(c));
      counts.mostHeld = std::max(counts.mostHeld, connections.size());
    }
  }

  // Reads what has come; false when the connection is to be closed.
  bool readHead(Connection& c, Clock::time_point now) {
    char buffer[4096];
    for (;;) {
      const std::size_t room = limits.maxHeadBytes + 1 - c.in.size();
      const int n = static_cast<int>(::recv(c.socket, buffer, static_cast<int>(std::min(room, sizeof buffer)), 0));
      if (n == 0) return false;
      if (n < 0) return wouldBlock();
      c.in.append(buffer, static_cast<std::size_t>(n));
      const std::size_t end = headEnd(c.in);
      if (end != std::string::npos) {
        c.in.resize(end);
        answer(c, now);
        return true;
      }
      if (c.in.size() > limits.maxHeadBytes) {
        ++counts.headTooLarge;
        startAnswer(c, kHeadTooLarge, now);
        return true;
      }
    }
  }

  void answer(Connection& c, Clock::time_point now) {
    if (unsent > limits.maxUnsentBytes) {
      ++counts.busy;
      startAnswer(c, kBusy, now);
      return;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(c.socket, reinterpret_cast<sockaddr*>(&local), &length);
    std::string out;
    MemoryStream stream(c.in, out, c.remote, local);
    engine.answer(stream);
    c.in.clear();
    c.in.shrink_to_fit();
    startAnswer(c, std::move(out), now);
  }

  // Sends what the socket takes; false when the connection is to be closed.
  bool send(Connection& c, Clock::time_point now) {
    while (c.sent < c.out.size()) {
      const std::size_t chunk = std::min<std::size_t>(c.out.size() - c.sent, 1 << 20);
      const int n = static_cast<int>(::send(c.socket, c.out.data() + c.sent, static_cast<int>(chunk), kSendFlags));
      if (n < 0) return wouldBlock();
      c.sent += static_cast<std::size_t>(n);
      unsent -= static_cast<std::size_t>(n);
    }
    ++counts.answered;
    // Whatever the client sent after its head is read and dropped for a moment
    // before the close, so that the close does not reset the connection under
    // the answer it has not read yet.
    ::shutdown(c.socket, kShutdownWrite);
    std::string().swap(c.out);
    c.sent = 0;
    c.state = State::Linger;
    c.deadline = now + limits.lingerTime;
    return true;
  }

  bool linger(Connection& c) {
    char buffer[4096];
    for (int i = 0; i < 16; ++i) {
      const int n = static_cast<int>(::recv(c.socket, buffer, sizeof buffer, 0));
      if (n == 0) return false;
      if (n < 0) return wouldBlock();
    }
    return false;  // more than it is worth waiting for
  }

  void run(const std::function<bool()>& stop) {
    std::vector<PollEntry> entries;
    std::vector<std::list<Connection>::iterator> order;
    while (!stop()) {
      Clock::time_point now = Clock::now();
      auto wait = std::chrono::milliseconds(100);
      entries.clear();
      order.clear();
      PollEntry l{};
      l.fd = listener;
      l.events = POLLIN;
      entries.push_back(l);
      for (auto it = connections.begin(); it != connections.end(); ++it) {
        PollEntry e{};
        e.fd = it->socket;
        e.events = it->state == State::Answer ? POLLOUT : POLLIN;
        entries.push_back(e);
        order.push_back(it);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->deadline - now);
        wait = std::max(std::chrono::milliseconds(0), std::min(wait, left + std::chrono::milliseconds(1)));
      }
      const int ready = pollSockets(entries.data(), entries.size(), static_cast<int>(wait.count()));
      now = Clock::now();
      if (ready > 0) {
        for (std::size_t i = 0; i < order.size(); ++i) {
          const short events = entries[i + 1].revents;
          if (events == 0) continue;
          Connection& c = *order[i];
          bool keep = true;
          if (events & (POLLERR | POLLNVAL)) {
            keep = false;
          } else if (c.state == State::Head) {
            keep = readHead(c, now);
            if (keep && c.state == State::Answer) keep = send(c, now);
          } else if (c.state == State::Answer) {
            keep = send(c, now);
          } else {
            keep = linger(c);
          }
          if (!keep) {
            close(order[i]);
            order[i] = connections.end();
          }
        }
        if (entries[0].revents & POLLIN) acceptAll(now);
      }
      for (auto it = connections.begin(); it != connections.end();) {
        auto next = std::next(it);
        if (now >= it->deadline) {
          if (it->state == State::Head) ++counts.headTimedOut;
          if (it->state == State::Answer) ++counts.responseTimedOut;
          close(it);
        }
        it = next;
      }
    }
  }

  HttpLimits limits;
  Engine engine;
  Socket listener = kNoSocket;
  uint16_t port = 0;
  std::list<Connection> connections;
  std::size_t unsent = 0;
  HttpCounts counts;
};

HttpFront::HttpFront(HttpLimits limits) : impl_(std::make_unique<Impl>(limits)) {}
HttpFront::~HttpFront() = default;

void HttpFront::get(const std::string& path, Handler handler) {
  // cpp-httplib matches paths as regular expressions: escape every character.
  std::string pattern;
  for (char c : path) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-')
      pattern += c;
    else
      pattern += std::string("\\") + c;
  }
  impl_->engine.Get(pattern, std::move(handler));
}

bool HttpFront::listen(const std::string& address, uint16_t port, std::string& error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    error = "'" + address + "' is not a dotted IPv4 address";
    return false;
  }
  const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == kNoSocket) {
    error = "no socket: " + lastSocketError();
    return false;
  }
  setPortUse(s);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 128) != 0 || !setNonBlocking(s)) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + lastSocketError();
    closeSocket(s);
    return false;
  }
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  impl_->listener = s;
  impl_->port = ntohs(a.sin_port);
  return true;
}

uint16_t HttpFront::port() const { return impl_->port; }

void HttpFront::run(const std::function<bool()>& stop) { impl_->run(stop); }

HttpCounts HttpFront::counts() const { return impl_->counts; }

}  // namespace kt5200
