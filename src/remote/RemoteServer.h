// The remote control's network side: an HTTP server (Qt HttpServer) on one
// port with the WebSocket /api/events on the same port. It lives on the user
// interface thread; requests go to TRemoteService and from there to the host,
// so commands run where the windows run theirs. After every change the host
// reports, each connected page gets the state once.
//
// Limits: a connection that sends more than RemoteMaxRequest bytes without an
// answer in between is cut; a WebSocket frame or message larger than
// RemoteMaxMessage closes that socket; a handshake without a valid session or
// from another origin is closed at once without a word of state.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "remote/RemoteService.h"

class QWebSocket;

namespace halvyn {

class THttpFront;

class TRemoteServer : public QObject {
  Q_OBJECT
public:
  TRemoteServer(TRemoteHost& host, TRemoteAuth& auth, QObject* parent = nullptr);
  ~TRemoteServer() override;

  // Listens on every interface of this computer (the service refuses peers
  // outside the local network). False with a German reason when the port is taken.
  bool Start(quint16 port, std::string& error, const QHostAddress& address = QHostAddress::Any);
  void Stop();
  bool Running() const;
  quint16 Port() const { return FPort; }
  // "http://<address>:<port>/" for every local-network address of this computer.
  std::vector<std::string> Addresses() const;
  int Clients() const { return static_cast<int>(FClients.size()); }

  TRemoteService& Service() { return FService; }
  std::function<void(const std::string&)> OnLog;

private:
  void AcceptSocket();
  void Broadcast();
  TRemoteHost& FHost;
  TRemoteAuth& FAuth;
  TRemoteService FService;
  std::unique_ptr<THttpFront> FHttp;
  quint16 FPort = 0;
  struct TClient {
    QWebSocket* Socket;
    std::string Token;
  };
  std::vector<TClient> FClients;
};

} // namespace halvyn
