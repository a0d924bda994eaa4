// The HTTP and WebSocket server of the remote control.
#include "remote/RemoteServer.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include "remote/OffThread.h"
#include "remote/RemoteProtocol.h"

namespace halvyn {

namespace {

// Cuts a connection that sends more than RemoteMaxRequest bytes before it gets
// an answer: the HTTP server would otherwise keep reading a body of any size
// into memory before our handler could refuse it.
class TLimitedTcpServer : public QTcpServer {
public:
  using QTcpServer::QTcpServer;

protected:
  // A socket that cannot take over the descriptor is deleted at once and is never offered to the
  // HTTP server.
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // The counter is shared between the read lambda and the write lambda; it counts bytes since
    // the last answer went out, not over the whole life of the connection.
    auto received = std::make_shared<qint64>(0);
    // Connected before the HTTP server's own handler, so this one sees the
    // bytes first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
      *received += socket->bytesAvailable();
      // Over the limit, all signal connections are dropped first, including the HTTP server's, so
      // no handler sees the data before the socket is aborted and freed later on.
      if (*received > static_cast<qint64>(RemoteMaxRequest)) {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
      }
    });
    // Every answer written resets the count, so a kept-alive connection may send many requests as
    // long as each stays under RemoteMaxRequest.
    connect(socket, &QTcpSocket::bytesWritten, socket, [received] { *received = 0; });
    // Only after this does the HTTP server, through bind, get the socket with the byte limit
    // already connected.
    addPendingConnection(socket);
  }
};

TRemoteRequest FromQt(const QHttpServerRequest& request) {
  TRemoteRequest result;
  switch (request.method()) {
  case QHttpServerRequest::Method::Get: result.Method = "GET"; break;
  case QHttpServerRequest::Method::Post: result.Method = "POST"; break;
  case QHttpServerRequest::Method::Head: result.Method = "HEAD"; break;
  case QHttpServerRequest::Method::Put: result.Method = "PUT"; break;
  case QHttpServerRequest::Method::Delete: result.Method = "DELETE"; break;
  // Any other method, for example OPTIONS, becomes "OTHER", which the service answers with 405.
  default: result.Method = "OTHER"; break;
  }
  result.Path = request.url().path().toStdString();
  for (const auto& [name, value] : request.headers())
    result.Headers.emplace_back(name.toStdString(), value.toStdString());
  result.Body = request.body().toStdString();
  // Written as QHostAddress text, which is the form RemoteLocalPeer parses.
  result.Peer = request.remoteAddress().toString().toStdString();
  return result;
}

} // namespace

// The Qt HttpServer front: turns each request into a TRemoteRequest and
// writes the service's answer.
class THttpFront : public QAbstractHttpServer {
public:
  explicit THttpFront(TRemoteService& service) : FService(service) {}

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // A WebSocket handshake is taken as handled without an answer: the
    // server's own upgrade then answers it and hands the socket to
    // AcceptSocket, which checks path, origin and session.
    for (const auto& [name, value] : request.headers())
      if (name.compare("Upgrade", Qt::CaseInsensitive) == 0 && value.compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    TRemoteResponse response;
    const TRemoteRequest plain = FromQt(request);
    // Handle may keep events running while it waits on a password check, so the socket can be
    // deleted in the meantime; the QPointer turns null when that happens.
    const QPointer<QTcpSocket> alive(socket);
    try {
      // An exception from the service or the host becomes a 500 with a JSON error rather than
      // leaving the request without an answer.
      response = FService.Handle(plain);
    } catch (const std::exception&) {
      response.Status = 500;
      response.Body = RemoteErrorJson("Interner Fehler");
    }
    // A login waits for its password check while timers and network events
    // go on: the client may have left meanwhile.
    if (!alive || alive->state() != QAbstractSocket::ConnectedState)
      return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.Status));
    responder.writeHeader("Content-Type", QByteArray::fromStdString(response.ContentType));
    // Set from the full body even for HEAD, so a HEAD answer reports the same length as GET while
    // sending an empty body.
    responder.writeHeader("Content-Length", QByteArray::number(static_cast<qulonglong>(response.Body.size())));
    // These headers go on every answer, pages and API alike; headers from the service, such as
    // Set-Cookie or Retry-After, are written after them.
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Content-Security-Policy",
                          "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
    for (const auto& [name, value] : response.Headers)
      responder.writeHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (request.method() != QHttpServerRequest::Method::Head)
      responder.writeBody(QByteArray::fromStdString(response.Body));
    else
      responder.writeBody(QByteArray());
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }

private:
  TRemoteService& FService;
};

// FService is built from the same host and auth references that the server keeps for itself.
TRemoteServer::TRemoteServer(TRemoteHost& host, TRemoteAuth& auth, QObject* parent)
    : QObject(parent), FHost(host), FAuth(auth), FService(host, auth) {
  // OnLog is looked up on each call, so a handler set on the server after construction still
  // receives the service's lines.
  FService.OnLog = [this](const std::string& line) {
    if (OnLog)
      OnLog(line);
  };
  // The key derivation takes long enough to cost frames on this thread.
  FAuth.Verify = [](const std::string& password, const std::string& stored) {
    // Replaces the auth's check with one that runs off this thread; the lambda captures by
    // reference because the call waits for the result before it returns.
    return WaitOffThread<bool>([&] { return VerifyRemotePassword(password, stored); });
  };
}

TRemoteServer::~TRemoteServer() { Stop(); }

bool TRemoteServer::Start(quint16 port, std::string& error, const QHostAddress& address) {
  // Stopping first makes a second Start rebind cleanly and drop every old client and session.
  Stop();
  auto http = std::make_unique<THttpFront>(FService);
  // The TCP server is a child of the HTTP front, so when the front is released on a failed listen,
  // the listener goes with it and Running stays false.
  auto* tcp = new TLimitedTcpServer(http.get());
  if (!tcp->listen(address, port)) {
    error = "Port " + std::to_string(port) + " ist nicht frei: " + tcp->errorString().toStdString();
    return false;
  }
  http->bind(tcp);
  connect(http.get(), &QAbstractHttpServer::newWebSocketConnection, this, &TRemoteServer::AcceptSocket);
  // Read back from the listener, so a requested port of 0 reports the port the system picked.
  FPort = tcp->serverPort();
  FHttp = std::move(http);
  // Hooked only after a successful listen; Stop clears it again, so the host never calls into a
  // stopped server.
  FHost.OnChanged = [this] { Broadcast(); };
  if (OnLog)
    OnLog("Fernsteuerung: bereit auf Port " + std::to_string(FPort));
  return true;
}

void TRemoteServer::Stop() {
  FHost.OnChanged = nullptr;
  for (TClient& client : FClients) {
    // Removing this object's connections first keeps the disconnected lambda from erasing entries
    // from FClients while the loop is still walking it.
    client.Socket->disconnect(this);
    client.Socket->abort();
    client.Socket->deleteLater();
  }
  FClients.clear();
  // Destroys the HTTP front and, with it, the TCP listener that is its child.
  FHttp.reset();
  FPort = 0;
  FAuth.EndSessions();
}

bool TRemoteServer::Running() const { return FHttp != nullptr; }

std::vector<std::string> TRemoteServer::Addresses() const {
  std::vector<std::string> result;
  if (!FHttp)
    return result;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol ||
        !RemoteLocalPeer(address.toString().toStdString()))
      continue;
    result.push_back("http://" + address.toString().toStdString() + ":" + std::to_string(FPort) + "/");
  }
  // Falls back to loopback when nothing else qualifies, so the list is never empty while running.
  if (result.empty())
    result.push_back("http://127.0.0.1:" + std::to_string(FPort) + "/");
  return result;
}

void TRemoteServer::AcceptSocket() {
  // Takes every pending socket in a single call, because one signal can stand for several
  // handshakes.
  while (FHttp && FHttp->hasPendingWebSocketConnections()) {
    QWebSocket* socket = FHttp->nextPendingWebSocketConnection().release();
    if (!socket)
      continue;
    // Ownership moves from the unique_ptr to this object, so any socket still open is freed along
    // with the server.
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(RemoteMaxMessage);
    socket->setMaxAllowedIncomingMessageSize(RemoteMaxMessage);
    // The handshake is rebuilt as an ordinary request so the service applies the same path, peer,
    // origin and cookie checks it uses for HTTP.
    TRemoteRequest handshake;
    handshake.Method = "GET";
    handshake.Path = socket->requestUrl().path().toStdString();
    handshake.Peer = socket->peerAddress().toString().toStdString();
    const QNetworkRequest request = socket->request();
    for (const QByteArray& name : request.rawHeaderList())
      handshake.Headers.emplace_back(name.toStdString(), request.rawHeader(name).toStdString());
    // Falls back to the socket's own origin only when the raw headers carry none, so the origin
    // check is never skipped just because the header is missing from the list.
    if (handshake.Header("Origin").empty() && !socket->origin().isEmpty())
      handshake.Headers.emplace_back("Origin", socket->origin().toStdString());
    const TRemoteRole role = FService.AuthorizeEvents(handshake);
    // With 100 clients already connected, a correct session is still refused; the limit is checked
    // after authorisation only so it can pick the close reason.
    if (role == TRemoteRole::None || FClients.size() >= RemoteMaxClients) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                    role == TRemoteRole::None ? "Nicht angemeldet" : "Zu viele Verbindungen");
      socket->deleteLater();
      continue;
    }
    // The token is kept so Broadcast can check the session again on every change and drop it once
    // it has expired.
    FClients.push_back({socket, RemoteCookieValue(handshake.Header("Cookie"), RemoteCookieName)});
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      std::erase_if(FClients, [socket](const TClient& c) { return c.Socket == socket; });
      socket->deleteLater();
    });
    // The pages send nothing; whatever arrives is ignored (its size is limited above).
    socket->sendTextMessage(QString::fromStdString(RemoteStateJson(FHost.State(), role != TRemoteRole::Control)));
  }
}

// Builds both JSON variants once per change instead of once per client, then picks one for each
// client by the role its session currently holds.
void TRemoteServer::Broadcast() {
  if (FClients.empty())
    return;
  const TRemoteState state = FHost.State();
  const QString control = QString::fromStdString(RemoteStateJson(state, false));
  const QString readOnly = QString::fromStdString(RemoteStateJson(state, true));
  std::vector<QWebSocket*> expired;
  for (const TClient& client : FClients) {
    const TRemoteRole role = FAuth.Session(client.Token);
    if (role == TRemoteRole::None)
      expired.push_back(client.Socket);
    else
      client.Socket->sendTextMessage(role == TRemoteRole::Control ? control : readOnly);
  }
  // Closing after the loop keeps FClients unchanged while it is walked; the expired entries stay
  // listed until their disconnected signal removes them.
  for (QWebSocket* socket : expired)
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "Sitzung abgelaufen");
}

} // namespace halvyn
