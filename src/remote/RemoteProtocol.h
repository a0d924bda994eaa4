// The wire side of the remote control without any network: reading a
// command body, writing the state as JSON, reading the session cookie and
// checking where a request comes from. Every function here takes outside
// bytes and must answer for any input; tests/fuzz/fuzz_remote.cpp feeds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteHost.h"

namespace halvyn {

// Largest body of an API request and largest WebSocket message, in bytes.
constexpr size_t RemoteMaxBody = 4096;
constexpr size_t RemoteMaxMessage = 1024;
// Most pages connected to /api/events at once.
constexpr size_t RemoteMaxClients = 100;
// Largest whole request (head and body) a connection may send before it is cut.
constexpr size_t RemoteMaxRequest = 65536;

// The name of the session cookie.
inline constexpr const char* RemoteCookieName = "halvyn_session";

// Reads {"command": ..., ...}. False with a German reason when the body is
// not a JSON object, names an unknown command, lacks a needed field, carries
// a field the command does not take, or a value of the wrong type or range.
bool ParseRemoteCommand(std::string_view body, TRemoteCommand& command, std::string& error);
// Reads {"password": "..."}; false for anything else.
bool ParseRemoteLogin(std::string_view body, std::string& password);

// The state as the JSON object GET /api/state answers and /api/events sends.
// Text that is not clean UTF-8 (single Latin-1 bytes of older entries) is
// converted, so the output is always valid JSON in UTF-8.
std::string RemoteStateJson(const TRemoteState& state, bool readOnly);
// {"error": "..."}
std::string RemoteErrorJson(const std::string& message);

// The value of cookie `name` in a Cookie header, empty when absent.
std::string RemoteCookieValue(std::string_view header, std::string_view name);

// True when a request may change something: no Origin header (a program, not
// a page), or an Origin of exactly "http://" + Host. A page of another origin
// cannot send commands even with the operator's cookie.
bool RemoteOriginAllowed(std::string_view origin, std::string_view host);

// True for addresses of the local network: loopback, private IPv4 ranges,
// link-local and unique-local IPv6 (also as IPv4-mapped IPv6). The text is
// an address as QHostAddress::toString writes it.
bool RemoteLocalPeer(const std::string& address);

} // namespace halvyn
