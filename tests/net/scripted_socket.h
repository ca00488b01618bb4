// Sockets of the tests' own for the HTTP client: a ScriptedSocket answers a
// fixed response in pieces of chosen sizes and records what was sent; a
// ScriptedFactory hands out the sockets queued in it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "net/socket_layer.h"

class ScriptedSocket : public TcpSocket {
 public:
  // The response arrives in pieces whose sizes `next_piece` chooses (null:
  // all at once).  `destroyed` counts Destroy calls.
  ScriptedSocket(std::string response, std::function<int32_t()> next_piece, int* destroyed)
      : TcpSocket(kSysNoSocket, nullptr, nullptr),
        response_(std::move(response)),
        next_piece_(std::move(next_piece)),
        destroyed_(destroyed) {}

  std::string sent;
  bool connected = true;

  int32_t Resolve(uint8_t address[4], const char* host) override { return ResolveHost(address, host); }
  int32_t Connect(const uint8_t*, uint16_t) override { return 0; }
  int32_t IsConnected() override { return connected ? 1 : 0; }
  int32_t Send(const void* bytes, int32_t n) override {
    sent.append(static_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
  }
  // As the socket layer: pieces until at least `minimum`, at most `maximum`.
  int32_t Recv(void* buffer, int32_t minimum, int32_t maximum) override {
    if (minimum < 1) return 0;
    int32_t got = 0;
    while (got < minimum && position_ < response_.size()) {
      int32_t piece = next_piece_ ? next_piece_() : static_cast<int32_t>(response_.size());
      if (piece < 1) piece = 1;
      size_t left = response_.size() - position_;
      size_t take = std::min<size_t>({static_cast<size_t>(piece), left, static_cast<size_t>(maximum - got)});
      response_.copy(static_cast<char*>(buffer) + got, take, position_);
      position_ += take;
      got += static_cast<int32_t>(take);
    }
    return got;
  }
  void Destroy() override {
    if (destroyed_ != nullptr) ++*destroyed_;
    delete this;
  }

 private:
  std::string response_;
  size_t position_ = 0;
  std::function<int32_t()> next_piece_;
  int* destroyed_;
};

class ScriptedFactory : public SocketFactory {
 public:
  std::deque<ScriptedSocket*> queued;
  std::vector<ScriptedSocket*> made;  // every socket handed out, in order (not owned)

  ~ScriptedFactory() override {
    for (ScriptedSocket* socket : queued) socket->Destroy();
  }
  TcpSocket* Create() override {
    if (queued.empty()) return nullptr;
    ScriptedSocket* socket = queued.front();
    queued.pop_front();
    made.push_back(socket);
    return socket;
  }
};
