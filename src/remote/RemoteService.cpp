// The remote control's request handling.
#include "remote/RemoteService.h"

#include <QFile>

#include <algorithm>
#include <cctype>

#include "remote/RemoteProtocol.h"

// The pages are compiled into the library; a static library's resources are
// registered by hand, once.
static void InitRemoteResources() {
  // A function-local static runs its initialiser only once, even when several threads reach it at
  // the same time.
  static const bool registered = [] {
    Q_INIT_RESOURCE(remote_pages);
    return true;
  }();
  (void)registered;
}

namespace halvyn {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  // Compares byte by byte with ASCII case folding, so "content-type" equals "Content-Type", while
  // names of different lengths never match.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The response keeps the default application/json content type.
TRemoteResponse Json(int status, const std::string& body) {
  TRemoteResponse response;
  response.Status = status;
  response.Body = body;
  return response;
}

TRemoteResponse Error(int status, const std::string& message) { return Json(status, RemoteErrorJson(message)); }

bool IsJson(const std::string& contentType) {
  // Cuts off parameters and trailing spaces: "Application/JSON ; charset=utf-8" becomes
  // "Application/JSON", which matches. Leading spaces are not removed.
  std::string type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ')
    type.pop_back();
  return SameName(type, "application/json");
}

} // namespace

// The first header with a matching name wins; an absent header and an empty one both come back as
// "".
std::string TRemoteRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (SameName(key, name))
      return value;
  return {};
}

TRemoteRole TRemoteService::SessionOf(const TRemoteRequest& request) {
  return FAuth.Session(RemoteCookieValue(request.Header("Cookie"), RemoteCookieName));
}

TRemoteResponse TRemoteService::Handle(const TRemoteRequest& request) {
  // Checked before anything else, so a request from outside the local network reaches neither
  // pages nor sessions.
  if (!RemoteLocalPeer(request.Peer)) {
    Log("Fernsteuerung: Anfrage von außerhalb des lokalen Netzes abgewiesen (" + request.Peer + ")");
    return Error(403, "Nur aus dem lokalen Netz");
  }
  if (request.Body.size() > RemoteMaxBody)
    return Error(413, "Anfrage zu groß");
  const std::string& path = request.Path;
  // Anything not under /api/ is treated as a page, so GET /unknown gets the 404 from Page rather
  // than from the API branch.
  if (path.rfind("/api/", 0) != 0) {
    if (request.Method != "GET" && request.Method != "HEAD")
      return Error(405, "Methode nicht erlaubt");
    return Page(path);
  }
  if (path == "/api/state") {
    if (request.Method != "GET")
      return Error(405, "Methode nicht erlaubt");
    const TRemoteRole role = SessionOf(request);
    if (role == TRemoteRole::None)
      return Error(401, "Nicht angemeldet");
    // Any valid session may read the state; readOnly is true for every role except Control.
    return Json(200, RemoteStateJson(FHost.State(), role != TRemoteRole::Control));
  }
  // The path is checked before the method, so PUT /api/foo answers 404 while GET /api/login
  // answers 405.
  if (path != "/api/login" && path != "/api/logout" && path != "/api/command")
    return Error(404, "Unbekannte Adresse");
  if (request.Method != "POST")
    return Error(405, "Methode nicht erlaubt");
  // A page of another origin may not log in, log out or send commands.
  if (!RemoteOriginAllowed(request.Header("Origin"), request.Header("Host")) ||
      request.Header("Sec-Fetch-Site") == "cross-site") {
    Log("Fernsteuerung: Anfrage einer fremden Seite abgewiesen (" + request.Peer + ")");
    return Error(403, "Fremde Herkunft");
  }
  if (path == "/api/logout") {
    // Needs neither a valid session nor a JSON body; the expired empty cookie clears the browser's
    // copy even when no session existed.
    FAuth.Logout(RemoteCookieValue(request.Header("Cookie"), RemoteCookieName));
    TRemoteResponse response = Json(200, "{}");
    response.Headers.emplace_back("Set-Cookie", std::string(RemoteCookieName) +
                                                    "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
    return response;
  }
  // Only JSON: a form of another page cannot send it without asking first.
  if (!IsJson(request.Header("Content-Type")))
    return Error(415, "Nur application/json");
  if (path == "/api/login")
    return Login(request);
  return Command(request);
}

TRemoteResponse TRemoteService::Login(const TRemoteRequest& request) {
  std::string password;
  if (!ParseRemoteLogin(request.Body, password))
    return Error(400, "Erwartet: {\"password\": \"...\"}");
  // The peer is handed along with the password so the auth can limit attempts per address.
  const TRemoteAuth::TLoginResult result = FAuth.Login(password, request.Peer);
  if (result.Status == 429) {
    TRemoteResponse response = Error(429, "Zu viele Versuche, bitte warten");
    response.Headers.emplace_back("Retry-After", std::to_string(result.RetryAfter));
    return response;
  }
  // Every status other than 200 and 429 is reported as a wrong password.
  if (result.Status != 200) {
    Log("Fernsteuerung: Anmeldung mit falschem Passwort von " + request.Peer);
    return Error(401, "Falsches Passwort");
  }
  const bool control = result.Role == TRemoteRole::Control;
  Log(std::string("Fernsteuerung: ") + (control ? "Anmeldung" : "Anmeldung nur zum Lesen") + " von " + request.Peer);
  TRemoteResponse response = Json(200, control ? "{\"role\":\"control\"}" : "{\"role\":\"readOnly\"}");
  // The cookie lifetime is taken from the auth's SessionMax count, so the browser drops it at
  // about the time the session ends.
  response.Headers.emplace_back("Set-Cookie",
                                std::string(RemoteCookieName) + "=" + result.Token +
                                    "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                    std::to_string(FAuth.SessionMax.count()));
  return response;
}

TRemoteResponse TRemoteService::Command(const TRemoteRequest& request) {
  const TRemoteRole role = SessionOf(request);
  // Not logged in answers 401 and logged in read-only answers 403, so a page can tell the two
  // cases apart.
  if (role == TRemoteRole::None)
    return Error(401, "Nicht angemeldet");
  if (role != TRemoteRole::Control)
    return Error(403, "Nur zum Lesen angemeldet");
  TRemoteCommand command;
  std::string error;
  if (!ParseRemoteCommand(request.Body, command, error))
    return Error(400, error);
  // A well-formed command the host cannot carry out answers 409 with the host's own reason.
  if (!FHost.Command(command, error))
    return Error(409, error);
  // Success returns the new state, so the page does not need a separate GET.
  return Json(200, RemoteStateJson(FHost.State(), false));
}

TRemoteRole TRemoteService::AuthorizeEvents(const TRemoteRequest& handshake) {
  // Unlike the HTTP commands, a handshake gets no Sec-Fetch-Site or content-type check; it needs
  // the exact path, a local peer and its own origin.
  if (handshake.Path != "/api/events" || !RemoteLocalPeer(handshake.Peer) ||
      !RemoteOriginAllowed(handshake.Header("Origin"), handshake.Header("Host")))
    return TRemoteRole::None;
  return SessionOf(handshake);
}

TRemoteResponse TRemoteService::Page(const std::string& path) {
  struct TPage {
    const char* Path;
    const char* File;
    const char* Type;
  };
  static const TPage pages[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/buehne", "buehne.html", "text/html; charset=utf-8"},
      {"/overlay", "overlay.html", "text/html; charset=utf-8"},
      {"/remote.js", "remote.js", "text/javascript; charset=utf-8"},
      {"/remote.css", "remote.css", "text/css; charset=utf-8"},
  };
  // Paths must match exactly, so "/index.html" or "/buehne/" answer 404.
  for (const TPage& page : pages)
    if (path == page.Path) {
      // Registered lazily on the first page request, right before the first resource read.
      InitRemoteResources();
      QFile file(QString(":/remote/") + page.File);
      // A listed page with no compiled resource answers 500 rather than 404.
      if (!file.open(QIODevice::ReadOnly))
        return Error(500, "Seite fehlt");
      TRemoteResponse response;
      response.ContentType = page.Type;
      response.Body = file.readAll().toStdString();
      return response;
    }
  return Error(404, "Unbekannte Adresse");
}

void TRemoteService::Log(const std::string& line) {
  if (OnLog)
    OnLog(line);
}

} // namespace halvyn
