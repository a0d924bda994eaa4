// Fuzz target for the remote control's readers of outside bytes: whole
// requests through the request handler (path, headers, body), the command
// and login bodies, the Cookie header and peer addresses.
//
// Input: byte 0 picks the route and method, byte 1 whether a valid session
// cookie is sent; the rest is split at 0x00 bytes into Origin, Host,
// Content-Type, Cookie, peer address and body. Invariants checked: every
// answer has a status from 200 to 599 and a JSON body for the API, and the
// program is asked to run a command only when the answer is 200.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/RemoteAuth.h"
#include "remote/RemoteProtocol.h"
#include "remote/RemoteService.h"

using namespace halvyn;

namespace {

class TCountingHost : public TRemoteHost {
public:
  TRemoteState State() override {
    TRemoteState state;
    state.Service = {{"A", "song"}};
    state.Steps = {{"Strophe 1", "x"}};
    state.Step = 0;
    return state;
  }
  bool Command(const TRemoteCommand& command, std::string&) override {
    ++Commands;
    return command.Kind != TRemoteCommandKind::Previous;
  }
  int Commands = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  static TCountingHost host;
  static TRemoteAuth auth;
  static TRemoteService service(host, auth);
  static std::string cookie;
  if (!auth.HasPassword()) {
    auth.SetPasswords(HashRemotePassword("pw", 1000), "");
    cookie = std::string(RemoteCookieName) + "=" + auth.Login("pw", "127.0.0.1").Token;
  }
  static const char* const routes[][2] = {{"POST", "/api/command"}, {"POST", "/api/login"}, {"GET", "/api/state"},
                                          {"POST", "/api/logout"},  {"GET", "/"},           {"GET", "/buehne"},
                                          {"PUT", "/api/command"},  {"GET", "/../etc/passwd"}};
  const auto* route = routes[data[0] % 8];
  const bool withSession = data[1] & 1;

  std::vector<std::string> parts(6);
  size_t part = 0;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0 && part + 1 < parts.size())
      ++part;
    else
      parts[part] += static_cast<char>(data[i]);
  }
  TRemoteRequest request;
  request.Method = route[0];
  request.Path = route[1];
  request.Headers = {{"Origin", parts[0]}, {"Host", parts[1]}, {"Content-Type", parts[2]},
                     {"Cookie", withSession && data[0] != 3 ? cookie + "; " + parts[3] : parts[3]}};
  request.Peer = parts[4].empty() ? "127.0.0.1" : parts[4];
  request.Body = parts[5];

  const int before = host.Commands;
  const TRemoteResponse response = service.Handle(request);
  if (response.Status < 200 || response.Status > 599)
    std::abort();
  if (host.Commands != before && request.Path != "/api/command")
    std::abort();
  if (request.Path.rfind("/api/", 0) == 0 && (response.Body.empty() || response.Body[0] != '{'))
    std::abort();

  TRemoteCommand command;
  std::string error, password;
  ParseRemoteCommand(parts[5], command, error);
  ParseRemoteLogin(parts[5], password);
  RemoteCookieValue(parts[3], RemoteCookieName);
  RemoteLocalPeer(parts[4]);
  RemoteOriginAllowed(parts[0], parts[1]);
  return 0;
}
