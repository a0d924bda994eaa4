// The remote control's answers to HTTP requests, without a network: the
// server hands every request over as a TRemoteRequest and writes back the
// TRemoteResponse. Routes:
//   GET  /, /buehne, /overlay, /remote.js, /remote.css   the pages (no data in them)
//   POST /api/login     {"password"}   200 + session cookie, 401, 429
//   POST /api/logout
//   GET  /api/state     the state (any session)
//   POST /api/command   {"command", ...} (control session, own origin, JSON)
// The WebSocket /api/events is authorised through AuthorizeEvents.
// Everything runs on the user interface thread; commands go to the host.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "remote/RemoteAuth.h"
#include "remote/RemoteHost.h"

namespace halvyn {

struct TRemoteRequest {
  std::string Method;                                      // "GET", "POST", ...
  std::string Path;                                        // without the query
  std::vector<std::pair<std::string, std::string>> Headers; // names in any letter case
  std::string Body;
  std::string Peer;                                        // the client's address

  std::string Header(const std::string& name) const;
};

struct TRemoteResponse {
  int Status = 200;
  std::string ContentType = "application/json";
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers; // beyond Content-Type and Content-Length
};

class TRemoteService {
public:
  TRemoteService(TRemoteHost& host, TRemoteAuth& auth) : FHost(host), FAuth(auth) {}

  TRemoteResponse Handle(const TRemoteRequest& request);
  // The role a WebSocket handshake on that path gets: None refuses it.
  TRemoteRole AuthorizeEvents(const TRemoteRequest& handshake);
  // The role of the request's session cookie.
  TRemoteRole SessionOf(const TRemoteRequest& request);

  // Told of every login, failed login and refused request (never a password).
  std::function<void(const std::string&)> OnLog;

private:
  TRemoteResponse Page(const std::string& path);
  TRemoteResponse Login(const TRemoteRequest& request);
  TRemoteResponse Command(const TRemoteRequest& request);
  void Log(const std::string& line);
  TRemoteHost& FHost;
  TRemoteAuth& FAuth;
};

} // namespace halvyn
